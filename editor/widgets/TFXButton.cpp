#include "editor/widgets/TFXButton.h"

#include <algorithm>

#include "editor/Global.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"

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
  if (enabled) d.drawRoundedRect(r, radius);
  d.noFill();
  d.setColor(1);
  d.drawRoundedRect(r, radius);
  vbo = Vbo::create();
  d.commit(vbo);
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
  const float lift = pressed ? 0.0f : (isToggle ? (on ? 0.0f : 1.0f) : 1.0f);
  const glm::vec2 centre(x + width / 2, y + height / 2);
  const float s = captionScale();
  if (s >= 1) {
    global.font.drawCentred(g, text, centre - global.shadowOffset * lift);
    return;
  }
  g.pushMatrix();
  g.translate(centre - global.shadowOffset * lift);
  g.scale(s);
  global.font.drawCentred(g, text, glm::vec2(0, 0));
  g.popMatrix();
}

float TFXButton::captionInset() const { return 2 * global.strokeWeight + 1; }

float TFXButton::captionScale() const {
  const float w = global.font.getWidth(text);
  const float h = global.font.getHeight(text);
  if (!(w > 0) || !(h > 0)) return 1;
  const float room = std::max(0.0f, width - 2 * captionInset());
  const float roomHigh = std::max(0.0f, height - 2 * captionInset());
  return std::min({1.0f, room / w, roomHigh / h});
}

bool TFXButton::touchDown(float, float, int id) {
  if (!enabled) return false;
  pressed = true;
  touchId = id;
  vbo.reset();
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
  if (isToggle && on && !turnedOn) {
    on = false;
    if (onToggle) onToggle(false);
  }
  if (onRelease) onRelease();
  pressed = false;
  touchId = -1;
  vbo.reset();
}
