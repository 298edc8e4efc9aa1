/*
 * Each modal is paired with an Underlay made in its constructor, and each keeps a pointer to the
 * other; whichever is destroyed first clears the other's pointer. show attaches the underlay to
 * the modal's parent and fades it in. close hides both at once and hands control to modalDone. The
 * background mesh is cached in `background`: sizeToContent drops it, and the next draw rebuilds it
 * for the new rectangle.
 */
#include "editor/panels/Modal.h"

#include <algorithm>
#include <cmath>

#include "editor/Global.h"
#include "editor/panels/Underlay.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"
#include "framework/graphics/Vbo.h"

Modal::Modal(Global& look, Graphics& graphics)
    : Layer(graphics, ""), underlay(new Underlay(graphics)), global(look) {
  visible = false;
  interactive = false;
  underlay->modal = this;
  // A tap on the dimmed area closes the modal through the same path as the panel's own buttons.
  underlay->clicked = [this] { close(); };
}

Modal::~Modal() {
  modalDone = nullptr;
  background.reset();
  if (underlay != nullptr) {
    // Clearing the back pointer first keeps the underlay's destructor from writing into this modal
    // while it is being torn down.
    underlay->modal = nullptr;
    delete underlay;  // leaves the parent's child list by itself
    underlay = nullptr;
  }
}

void Modal::draw() {
  g.setColor(1);
  // The mesh is built lazily here, after sizeToContent has fixed the final rectangle.
  if (!background && drawBackground) buildBackground();
  ScopedAlphaBlend blend(g, true);
  if (drawBackground && background) background->draw(g);
}

bool Modal::touchDown(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
  return true;
}

void Modal::touchMoved(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
}

void Modal::touchUp(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
}

void Modal::show() {
  if (underlay == nullptr) {
    // The tree that held the underlay deleted it (the modal had been taken
    // out of that tree): start with a fresh one.
    underlay = new Underlay(g);
    underlay->modal = this;
    underlay->clicked = [this] { close(); };
  }
  // The order matters: adding the underlay puts it at the front, and sendToFront then lifts the
  // modal back above it.
  if (underlay->getParent() == nullptr && parent != nullptr) {
    parent->addChild(underlay);
    sendToFront();
  }
  underlay->show();
  visible = true;
  interactive = true;
  // This also calls coverSurface, which needs the underlay to have a parent, so it must come after
  // addChild.
  sizeToContent();
}

void Modal::close() {
  if (underlay != nullptr) {
    // The underlay stops taking touches at once but keeps drawing while shown = false lets
    // Underlay::update fade it out.
    underlay->interactive = false;
    underlay->shown = false;
  }
  visible = false;
  interactive = false;
  auto done = modalDone;  // it may delete this modal
  if (done) done();
}

void Modal::sizeToContent() {
  background.reset();
  float ex = 0;
  float ey = 0;
  // The extent is measured from the modal's own origin. For example, children at (10,10,100,40)
  // and (0,60,50,20) give 110 x 80.
  for (const Layer* child : children) {
    ex = std::max(ex, child->x + child->width);
    ey = std::max(ey, child->y + child->height);
  }
  // Truncation goes toward zero, so 12.7 becomes 12 and -3.4 becomes -3.
  x = std::trunc(x);
  y = std::trunc(y);
  width = std::trunc(ex);
  height = std::trunc(ey);
  if (underlay != nullptr) underlay->coverSurface();
}

void Modal::buildBackground() {
  // For example, cornerRadius 4 gives grow 8, and a 100x50 modal at (20,30) gets rectangle
  // (12,22,116,66) with radius 8.
  const float grow = 2 * global.cornerRadius;
  const Rectf r(x - grow, y - grow, width + 2 * grow, height + 2 * grow);
  Drawer drawer;
  drawer.strokeWeight = global.strokeWeight;
  drawer.fill();
  drawer.setColor(global.bgColor);
  drawer.drawRoundedRect(r, grow);
  // The outline goes into the same mesh after the fill, so it lies on top of it.
  drawer.noFill();
  drawer.setColor(1);
  drawer.drawRoundedRect(r, grow);
  background = Vbo::create();
  drawer.commit(background);
}
