/*
 * Draws a disc that pulses when touched, through the shared tap pulse. It reports a tap when the
 * touch that went down is released inside.
 */
#include "editor/widgets/MidiIcon.h"

#include "editor/widgets/TapPulse.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Vbo.h"

MidiIcon::MidiIcon(Graphics& g) : Layer(g, "") {}

MidiIcon::~MidiIcon() = default;

void MidiIcon::draw() {
  // The disc mesh is built only once. Changing size after the first draw therefore leaves the disc
  // itself at its old size.
  if (!vbo) {
    Drawer d;
    d.strokeWeight = 1;
    d.fill();
    d.setColor(1);
    d.drawCircle(glm::vec2(size / 2, size / 2), size / 2);
    vbo = Vbo::create();
    d.commit(vbo);
  }
  tappulse::pushTransform(*this, frame, size);
  vbo->draw(g);
  g.popMatrix();
}

void MidiIcon::update() { tappulse::step(frame, animating); }

bool MidiIcon::touchDown(float, float, int id) {
  touching = true;
  touchId = id;
  frame = 0;
  animating = true;
  return true;
}

void MidiIcon::touchUp(float px, float py, int id) {
  if (!touching || id != touchId) return;
  if (inside(px, py) && onTap) onTap();
  touching = false;
  touchId = -1;
}
