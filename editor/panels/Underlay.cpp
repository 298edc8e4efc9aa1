/*
 * Fades a black cover in and out from update at 0.1 per frame, draws it at up to half alpha
 * through smootherstep, and hands taps to `clicked`. The destructor clears the owning modal's
 * pointer, so the modal never keeps one to a deleted underlay.
 */
#include "editor/panels/Underlay.h"

#include <algorithm>
#include <iostream>

#include "editor/panels/Modal.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"

Underlay::Underlay(Graphics& graphics) : Layer(graphics, "") {
  visible = false;
  interactive = false;
}

Underlay::~Underlay() {
  if (modal != nullptr) modal->underlay = nullptr;
}

void Underlay::draw() {
  // Drawing is skipped once the fade is nearly zero.
  if (fade < 0.001f) return;
  g.setColor(0, 0, 0, smootherstep(fade) * 0.5f);
  g.fill();
  ScopedAlphaBlend blend(g, true);
  g.drawRect(*this);
}

bool Underlay::touchDown(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
  if (clicked) {
    // The callback usually closes the modal and may delete it, and with it
    // this layer: work on a copy and touch no member afterwards.
    auto report = clicked;
    report();
  } else {
    std::cout << "ERROR: no clicked defined for this underlay" << std::endl;
  }
  return true;
}

void Underlay::update() {
  if (shown) {
    fade = std::min(1.0f, fade + 0.1f);
    return;
  }
  if (fade <= 0) return;
  fade -= 0.1f;
  // The threshold absorbs float drift: ten steps of 0.1 from 1 may leave a tiny positive value
  // instead of 0.
  if (fade < 0.01f) {
    fade = 0;
    visible = false;
    // The callback is copied first because it may delete this layer.
    auto done = underlayDone;
    if (done) done();
  }
}

void Underlay::show() {
  fade = 0;
  visible = true;
  interactive = true;
  shown = true;
  coverSurface();
}

void Underlay::coverSurface() {
  if (parent == nullptr) return;
  float left = 0;
  float top = 0;
  // Ancestor offsets are summed to find where the parent sits on the surface. A parent at (50,20)
  // under a root at the origin gives set(-50,-20,...), which starts the cover at the surface's
  // corner.
  for (Layer* p = parent; p != nullptr; p = p->getParent()) {
    left += p->x;
    top += p->y;
  }
  set(-left, -top, static_cast<float>(g.width), static_cast<float>(g.height));
}
