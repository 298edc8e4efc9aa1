/*
 * Shows a normalised level v, 0 at the bottom and 1 at the top, read through getValue or
 * boundValue and written through setValue or boundValue. doLayout builds an outline mesh and a
 * filled mesh from one rounded rectangle. update eases levelColor, and isAnimating reports until
 * it arrives. One touch, tracked by id from touchDown to touchUp, sets the value on every move.
 */
#include "editor/widgets/TFXSlider.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>
#include <vector>

#include "editor/Global.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/Vbo.h"

TFXSlider::TFXSlider(Global& global, Graphics& g, std::string label, float min, float max)
    : Layer(g, std::move(label)),
      global(global),
      min(min),
      max(max),
      levelColor(global.highlightColor) {
  interactive = true;
}

TFXSlider::~TFXSlider() = default;

// Linear map of v onto min..max: with -36 and +6, v = 0.5 gives -15 dB.
float TFXSlider::db(float v) const { return mapf(v, 0, 1, min, max, false); }

std::string TFXSlider::dbText(float v) const {
  const float d = db(v);
  std::string s = to_string(d, 1) + " dB";
  if (d == min) s = "-inf dB";
  if (d > 0) s = "+" + s;
  return s;
}

float TFXSlider::value() const {
  if (getValue) return getValue();
  // A slider given no value at all shows the bottom.
  return boundValue != nullptr ? boundValue->load() : 0.0f;
}

void TFXSlider::doLayout() {
  Drawer d;
  d.strokeWeight = global.strokeWeight;
  const Rectf r(x, y, width, height);
  d.setColor(1);
  d.noFill();
  d.drawRoundedRect(r, global.cornerRadius);
  outlineVbo = Vbo::create();
  d.commit(outlineVbo);
  d.fill();
  d.setColor(1);
  d.drawRoundedRect(r, global.cornerRadius);
  fillVbo = Vbo::create();
  d.commit(fillVbo, true, true);
}

void TFXSlider::update() {
  // With min at 0 the colour keeps its constructed value and isAnimating reports false.
  if (min == 0) return;
  const glm::vec4 target = db(value()) < 0 ? global.accentColor : global.highlightColor;
  levelColor = levelColor * 0.9f + target * 0.1f;
  // Close enough to be the target on screen: it rests there.
  if (glm::all(glm::lessThan(glm::abs(levelColor - target), glm::vec4(0.5f / 255)))) levelColor = target;
}

bool TFXSlider::isAnimating() const {
  if (min == 0) return false;
  const glm::vec4 target = db(value()) < 0 ? global.accentColor : global.highlightColor;
  // Exact comparison is enough because update snaps the colour to the target once it is close.
  return levelColor != target;
}

void TFXSlider::draw() {
  if (!outlineVbo) doLayout();
  const float v = value();

  g.setColor(levelColor);
  if (global.levelShader) {
    global.levelShader->begin();
    global.levelShader->uniform("bgColor", glm::vec4(0, 0, 0, 0.5f));
    global.levelShader->uniform("color", levelColor);
    global.levelShader->uniform("val", v);
    global.levelShader->uniform("centre", 0.0f);
    fillVbo->draw(g);
    global.levelShader->end();
  }
  g.setColor(1);
  if (touching && min != 0) {
    // Height of 0 dB: with max 6, min -36 and height 420, 0 lies 6/42 of the way down, at y + 60.
    const float y0 = mapf(0, max, min, y, y + height, false);
    g.drawLine(x, y0, x + width, y0);
  }
  outlineVbo->draw(g);

  g.pushMatrix();
  g.translate(x + width / 2, y + height / 2);
  g.rotateZ(float(-M_PI / 2));
  global.font.drawCentred(g, name, glm::vec2(0, 0));
  g.popMatrix();

  if (touching) {
    const std::string t = dbText(v);
    const glm::vec2 dims = global.font.getDims(t);
    const float cx = x + width / 2 - 5.0f * float(global.padding);
    // The bubble follows the value: v = 1 puts it at the top edge.
    const float cy = y + (1 - v) * height;
    Rectf B;
    B.setFromCentre(cx, cy, dims.x, dims.y);
    B.inset(-float(global.spacing / 2));
    g.setColor(1);
    g.drawRect(B);
    const float right = B.x + B.width;
    // A triangle on the box's right edge, its tip half the box height further right.
    g.drawVerts({{right, B.y}, {right, B.y + B.height}, {right + B.height / 2, B.y + B.height / 2}},
                Vbo::TRIANGLES);
    g.setColor(global.highlightColor);
    global.font.drawCentred(g, t, glm::vec2(cx, cy));
  }
}

bool TFXSlider::touchDown(float px, float py, int id) {
  touching = true;
  touchId = id;
  // The owner hears of the touch before the first value is stored below.
  if (onTouchBegan) onTouchBegan();
  touchMoved(px, py, id);
  return true;
}

void TFXSlider::touchMoved(float, float py, int id) {
  if (!touching || id != touchId) return;
  // No height or no finite height of the finger: no value to take.
  if (!(height > 0) || !std::isfinite(py)) return;
  // Finger height to value: with y 100, height 200 and py 150, v = 1 - 0.25 = 0.75; a point above
  // or below the slider clamps to 1 or 0.
  const float v = 1 - clampf((py - y) / height, 0, 1);
  // The setter wins over boundValue; with neither, the move stores nothing.
  if (setValue) {
    setValue(v);
  } else if (boundValue != nullptr) {
    boundValue->store(v);
  }
}

void TFXSlider::touchUp(float, float, int id) {
  if (!touching || id != touchId) return;
  touching = false;
  touchId = -1;
  if (onTouchEnded) onTouchEnded();
}
