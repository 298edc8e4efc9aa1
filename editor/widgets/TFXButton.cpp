/*
 * Draws a push or toggle button from a cached face mesh, with a caption that is scaled and, when
 * needed, clipped. doLayout builds the mesh for the current pressed/on state and records the
 * rectangle it was built for. draw rebuilds the mesh when it is cleared, dirty or moved. The touch
 * handlers update pressed, on and the callbacks, then clear the mesh.
 */
#include "editor/widgets/TFXButton.h"

#include <algorithm>

#include "editor/Global.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/ScopedMask.h"

TFXButton::TFXButton(Global& global, Graphics& g, std::string text)
    : Layer(g, ""), global(global), text(std::move(text)), textColor(hexColor(0xFFFFFF, 1)) {
  interactive = true;
  width = 150;
  height = 80;
}

TFXButton::~TFXButton() = default;

void TFXButton::doLayout() {
  Drawer d;
  d.strokeWeight = global.strokeWeight;
  const float radius = global.cornerRadius;
  Rectf r(x, y, width, height);
  // The button stands raised unless it is pressed or is a toggle that is on. A raised button gets
  // a grey outline at its rest position, and its face shifts by the shadow offset.
  const bool raised = !pressed && (!isToggle || !on);
  if (raised) {
    d.noFill();
    d.setColor(0.5f);
    d.drawRoundedRect(r, radius);
    r.x -= global.shadowOffset.x;
    r.y -= global.shadowOffset.y;
  }
  d.fill();
  if (raised) {
    const glm::vec4 bg = global.bgColor;
    d.setColor(bg.r * 0.5f, bg.g * 0.5f, bg.b * 0.5f, 1);
  } else {
    d.setColor(global.accentColor);
  }
  // A disabled button keeps only its white outline.
  if (enabled) d.drawRoundedRect(r, radius);
  d.noFill();
  d.setColor(1);
  d.drawRoundedRect(r, radius);
  vbo = Vbo::create();
  d.commit(vbo);
  // Lets draw detect a move or resize since this build.
  builtAt_[0] = x;
  builtAt_[1] = y;
  builtAt_[2] = width;
  builtAt_[3] = height;
}

void TFXButton::draw() {
  const bool moved = builtAt_[0] != x || builtAt_[1] != y || builtAt_[2] != width ||
                     builtAt_[3] != height;
  if (!vbo || dirty || moved) {
    doLayout();
    dirty = false;
  }
  g.setColor(1);
  vbo->draw(g);
  g.setColor(enabled ? textColor : glm::vec4(1, 1, 1, 0.5f));
  const glm::vec2 centre = glm::vec2(x + width / 2, y + height / 2) - global.shadowOffset * lift();
  // A caption at its floor that is still too big stays inside the face.
  const Rectf box = textBox();
  const Rectf inner = innerFace();
  // Clips only when the caption spills past the face inside its stroke, which happens once
  // captionScale stops at its floor.
  const bool clip = box.x < inner.x || box.y < inner.y || box.x + box.width > inner.x + inner.width ||
                    box.y + box.height > inner.y + inner.height;
  ScopedMask mask;
  if (clip) {
    Rectf r = getAbsoluteRect(inner);
    if (g.isMaskOn()) {
      // Inside an enclosing clip: the part of the face both allow.
      const Rectf outer = g.getMaskRect();
      const float left = std::max(r.x, outer.x), top = std::max(r.y, outer.y);
      const float right = std::min(r.x + r.width, outer.x + outer.width);
      const float bottom = std::min(r.y + r.height, outer.y + outer.height);
      r.set(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
    }
    mask.startMask(g, r);
  }
  const float s = captionScale();
  if (s == 1) {
    global.font.drawCentred(g, text, centre);
    return;
  }
  g.pushMatrix();
  g.translate(centre);
  g.scale(s);
  global.font.drawCentred(g, text, glm::vec2(0, 0));
  g.popMatrix();
}

// Returns 1 while the face stands raised and 0 while it is flat. The face, caption and clip box
// all shift by this amount.
float TFXButton::lift() const { return pressed ? 0.0f : (isToggle ? (on ? 0.0f : 1.0f) : 1.0f); }

float TFXButton::captionInset() const { return 2 * global.strokeWeight + 1; }

float TFXButton::floorScale(float h) const {
  // Gives the scale at which height h equals kMinCaptionHeight times pixelScale, capped at 1.
  // Example: 12 × 2 / 40 gives 0.6.
  return h > 0 ? std::min(1.0f, kMinCaptionHeight * g.pixelScale / h) : 1.0f;
}

float TFXButton::captionScale() const {
  const float w = global.font.getWidth(text);
  const float h = global.font.getHeight(text);
  if (!(w > 0) || !(h > 0)) return 1;
  const float room = std::max(0.0f, width - 2 * captionInset());
  const float roomHigh = std::max(0.0f, height - 2 * captionInset());
  // Shrinks the caption to fit inside the inset but never below the floor. Example: with room 100,
  // text width 200 and a floor of 0.6, the scale is 0.6 and the caption overflows.
  return std::max(std::min({1.0f, room / w, roomHigh / h}), floorScale(h));
}

Rectf TFXButton::textBox() const {
  const float s = captionScale();
  const float w = global.font.getWidth(text) * s;
  const float h = global.font.getHeight(text) * s;
  const glm::vec2 centre = glm::vec2(x + width / 2, y + height / 2) - global.shadowOffset * lift();
  return Rectf(centre.x - w / 2, centre.y - h / 2, w, h);
}

Rectf TFXButton::innerFace() const {
  Rectf inner(x - global.shadowOffset.x * lift(), y - global.shadowOffset.y * lift(), width, height);
  inner.inset(global.strokeWeight);
  return inner;
}

// The visible part of the caption: the overlap of textBox and innerFace, empty when they do not
// meet.
Rectf TFXButton::captionBox() const {
  const Rectf box = textBox();
  const Rectf inner = innerFace();
  const float left = std::max(box.x, inner.x), top = std::max(box.y, inner.y);
  const float right = std::min(box.x + box.width, inner.x + inner.width);
  const float bottom = std::min(box.y + box.height, inner.y + inner.height);
  return Rectf(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
}

glm::vec2 TFXButton::leastSize() const {
  const float h = global.font.getHeight(text);
  const float s = floorScale(h);
  // The smallest button that shows the caption at its floor scale with the inset added on each
  // side.
  return glm::vec2(global.font.getWidth(text) * s, h * s) + 2 * captionInset();
}

bool TFXButton::touchDown(float, float, int id) {
  if (!enabled) return false;
  pressed = true;
  touchId = id;
  vbo.reset();
  // Reset on every press so touchUp knows whether this press switched the toggle on.
  turnedOn = false;
  if (isToggle) {
    if (!on) {
      on = true;
      turnedOn = true;
      if (onToggle) onToggle(true);
    }
  } else if (onPress) {
    onPress();
  }
  return true;
}

void TFXButton::touchUp(float, float, int id) {
  if (!enabled || !pressed || id != touchId) return;
  // A toggle that was already on when pressed switches off on release. The press that turned it on
  // leaves it on.
  if (isToggle && on && !turnedOn) {
    on = false;
    if (onToggle) onToggle(false);
  }
  if (onRelease) onRelease();
  pressed = false;
  touchId = -1;
  // Cleared so that the next draw shows the released face.
  vbo.reset();
}
