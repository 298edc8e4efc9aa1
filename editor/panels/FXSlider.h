#pragma once

#include <string>

#include "framework/ui/ReorderableItem.h"

class AudioSettings;
class Global;

// The touch handling of one effect's vertical slider in the slider grid; the
// section draws all sliders at once, so this layer draws nothing. The finger's
// height sets the effect's amount in the current scene of the live preset
// (top edge 1, bottom edge 0), and on release the amount springs back to the
// rest value (0.5 bipolar, else 0) unless hold is on. Every written value is
// reported through Global::parameterEdited, and each touch is framed by
// AudioSettings::beginGesture / endGesture with the effect number; both
// callbacks and parameterEdited must be set before a touch arrives.
//
// The slider acts only on touches that went down on it. A
// gesture whose touch is lost - the slider or an ancestor is hidden, the
// touch's id now belongs to another layer, or the slider is deleted - is
// released at once and its gesture ended exactly once; the rest of that touch
// is ignored. Coordinates that are not finite numbers leave the amount alone.
// Main thread only.
class FXSlider : public ReorderableItem {
 public:
  FXSlider(Global& global, Graphics& g, int index, std::string name, AudioSettings& settings,
           bool bipolar);
  // Ends a gesture still open (only the gesture: nothing is reported).
  ~FXSlider() override;

  void draw() override {}
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;
  // Position easing, then the press animation: +-0.5 a frame towards flat
  // while away from rest or touched, towards raised otherwise.
  void update() override;
  bool isAnimating() const override;

  // This effect's amount in the current scene of the live preset.
  float amount() const;
  float restValue() const { return bipolar ? 0.5f : 0.0f; }
  // The amount for a finger at height y (grid space), quantised to `steps`.
  float valueAt(float y) const;

  int steps = 0;  // above 0: amounts are multiples of 1 / steps
  bool bipolar;
  int index;  // effect number: scene column and parameter index
  Global* global;
  AudioSettings* settings;
  float press = 0;  // 0 raised .. 1 flat
  bool hold = false;
  int gestureTouchId = -1;  // the touch that began the current gesture

 private:
  void report(float value);
  void applyFinger(float y);
  // The release rules for touch `id`: spring back or snap, and end the
  // gesture when `id` began it.
  void release(int id);
  // A touch this slider owns in the layer tree, or the one that began its
  // gesture: releases of touches that went down elsewhere change nothing.
  bool handles(int id) const;
  // The gesture's touch now belongs to another layer, or the slider is hidden.
  bool lost(int id) const;
  // This layer and all its ancestors are visible.
  bool isShown() const;
};
