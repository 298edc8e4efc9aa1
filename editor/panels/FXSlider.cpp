/*
 * Turns touches on one slider into writes of its effect's amount in the current scene of the live
 * preset. A touch down opens an audio-settings gesture, writes the rest value first when hold is
 * off, then writes the finger's value. Moves write the finger's value. Release springs the amount
 * back, snaps a held bipolar slider to its centre, or leaves it. gestureTouchId ties the gesture
 * to the touch that began it. touchMoved, touchUp and update each release that touch once it is
 * lost, and the destructor ends a gesture still open.
 */
#include "editor/panels/FXSlider.h"

#include <algorithm>
#include <cmath>

#include "editor/Global.h"
#include "engine/AudioSettings.h"
#include "framework/core/Files.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"

FXSlider::FXSlider(Global& look, Graphics& graphics, int effectIndex, std::string effectName,
                   AudioSettings& state, bool isBipolar)
    : ReorderableItem(graphics, effectIndex),
      bipolar(isBipolar),
      index(effectIndex),
      global(&look),
      settings(&state) {
  name = std::move(effectName);
  // STUTTER's amounts are quantised to eighths.
  if (name == "STUTTER") steps = 8;
  interactive = true;
  height = 70;
}

FXSlider::~FXSlider() {
  if (gestureTouchId != -1) {
    gestureTouchId = -1;
    settings->endGesture(index);
  }
}

float FXSlider::amount() const {
  const TFXPreset& preset = settings->preset;
  // Clamping the scene number to 0..kXYScene keeps the read inside the scenes array whatever
  // sceneNow returns.
  const int scene = std::clamp(preset.sceneNow(), 0, TFXPreset::kXYScene);
  return loadShared(preset.scenes[scene].values[index]);
}

float FXSlider::valueAt(float fingerY) const {
  // The top edge maps to 1 and the bottom edge to 0, clamped. With y 100 and height 70, a finger
  // at 140 gives 0.43; with 8 steps that becomes round(3.43) / 8 = 0.375.
  float v = mapf(fingerY, y, y + height, 1, 0, true);
  if (steps > 0) v = std::round(v * static_cast<float>(steps)) / static_cast<float>(steps);
  return v;
}

void FXSlider::report(float value) {
  TFXPreset& preset = settings->preset;
  const int scene = std::clamp(preset.sceneNow(), 0, TFXPreset::kXYScene);
  // The value goes into the current scene's slot; the effect number doubles as the parameter
  // index.
  storeShared(preset.scenes[scene].values[index], value);
  global->parameterEdited(static_cast<unsigned>(index), value);
}

void FXSlider::applyFinger(float fingerY) {
  // A coordinate that is not a number, or a slider not laid out yet (zero
  // height), gives no value.
  const float v = valueAt(fingerY);
  if (!std::isfinite(fingerY) || !std::isfinite(v)) return;
  report(v);
}

bool FXSlider::touchDown(float x, float y, int id) {
  (void)x;
  gestureTouchId = id;
  settings->beginGesture(index);
  if (!hold) {
    // The rest value reaches the audio thread before the finger's value.
    report(restValue());
    sleepMillis(1);
  }
  applyFinger(y);
  return true;
}

void FXSlider::touchMoved(float x, float y, int id) {
  (void)x;
  if (!handles(id)) return;
  // It is the gesture's own touch that is released, not `id`, so the gesture ends even when `id`
  // is a different touch this layer owns.
  if (!isShown()) {
    if (gestureTouchId != -1) release(gestureTouchId);
    return;
  }
  applyFinger(y);
}

void FXSlider::touchUp(float x, float y, int id) {
  (void)x;
  (void)y;
  if (!handles(id)) return;
  if (!isShown()) {
    if (gestureTouchId != -1) release(gestureTouchId);
    return;
  }
  release(id);
}

void FXSlider::release(int id) {
  if (!hold) {
    report(restValue());
  } else if (bipolar && std::fabs(amount() - 0.5f) < 0.04f) {
    report(0.5f);  // a held bipolar slider left near its centre snaps to it
  }
  // Releasing a touch other than the gesture's still springs the amount back, but the gesture
  // stays open.
  if (gestureTouchId == id) {
    gestureTouchId = -1;
    settings->endGesture(index);
  }
}

void FXSlider::update() {
  ReorderableItem::update();
  // Polling ends the gesture even when no touch event arrives, for example when another layer
  // takes the touch.
  if (gestureTouchId != -1 && lost(gestureTouchId)) release(gestureTouchId);
  const float a = amount();
  const bool active = (bipolar ? std::fabs(a - 0.5f) > 0.04f : a > 0) || gestureTouchId != -1;
  // press moves 0.5 a frame, so it reaches 0 or 1 in two frames; isAnimating uses the same test
  // and stays true until press gets there.
  press = std::clamp(press + (active ? 0.5f : -0.5f), 0.0f, 1.0f);
}

bool FXSlider::isAnimating() const {
  if (ReorderableItem::isAnimating()) return true;
  const float a = amount();
  const bool active = (bipolar ? std::fabs(a - 0.5f) > 0.04f : a > 0) || gestureTouchId != -1;
  return press != (active ? 1.0f : 0.0f);
}

bool FXSlider::handles(int id) const {
  auto owner = g.focusedLayers.find(id);
  // A touch missing from the focus map counts only if it began the gesture.
  if (owner == g.focusedLayers.end()) return id == gestureTouchId;
  return owner->second == this;
}

bool FXSlider::lost(int id) const {
  auto owner = g.focusedLayers.find(id);
  return (owner != g.focusedLayers.end() && owner->second != this) || !isShown();
}

bool FXSlider::isShown() const {
  for (const Layer* layer = this; layer != nullptr; layer = layer->parent) {
    if (!layer->visible) return false;
  }
  return true;
}
