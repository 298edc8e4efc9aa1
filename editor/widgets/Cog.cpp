/*
 * Draws the cog through the shared tap pulse and turns a touch into a tap: touchDown records the
 * touch and restarts the pulse at frame 0, and touchUp calls onTap only for that touch when it is
 * released inside.
 */
#include "editor/widgets/Cog.h"

#include "editor/widgets/TapPulse.h"
#include "framework/graphics/SvgVbo.h"

Cog::Cog(Graphics& g) : Layer(g, "") {
  interactive = true;
  icon = std::make_shared<SvgVbo>("cog.svg", 1.0f, true);
  iconSize = icon->width;
}

Cog::~Cog() = default;

void Cog::update() { tappulse::step(frame, animating); }

void Cog::draw() {
  // A missing file leaves nothing to draw (reported once, when loading).
  if (!icon->vbo) return;
  tappulse::pushTransform(*this, frame, iconSize);
  icon->draw(g, 0, 0);
  // Balances the matrix that tappulse::pushTransform pushed.
  g.popMatrix();
}

bool Cog::touchDown(float, float, int id) {
  touching = true;
  touchId = id;
  frame = 0;
  animating = true;
  return true;
}

void Cog::touchUp(float px, float py, int id) {
  if (!touching || id != touchId) return;
  if (inside(px, py) && onTap) onTap();
  touching = false;
  touchId = -1;
}
