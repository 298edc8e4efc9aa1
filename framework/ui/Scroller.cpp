/*
 * Scrolls by moving the content layer's y. A finger drags the content, damped past either end.
 * Update then applies friction to the remaining velocity and springs the offset back to 0 or to h
 * - k. While a finger is down, only touchMoved moves the content; after release, update takes over
 * each frame. isAnimating mirrors update's rest positions, so frames stop once the content
 * settles. The scrollbar is drawn after the children.
 */
#include "framework/ui/Scroller.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"

namespace {

// Spring-back keeps this much of the offset per frame.
constexpr double kSpringBack = 0.86;
// Inertia keeps this much of the speed per frame.
constexpr double kFriction = 0.9;

}  // namespace

// Alpha 0 keeps draw from painting a background until a colour is set.
Scroller::Scroller(Graphics& graphics) : Layer(graphics, ""), content(new Layer(graphics, "content")) {
  interactive = true;
  takesWheel = true;
  clipToBounds = true;
  color.a = 0;
  addChild(content);
}

void Scroller::addContent(Layer* layer) {
  content->addChild(layer);
  // Example: with content height 300, a layer at y 280 that is 50 high raises the height to 330.
  if (!fixedContentHeight) content->height = std::max(content->height, layer->y + layer->height);
}

void Scroller::contentUpdated() {
  if (fixedContentHeight || content->getNumChildren() == 0) return;
  const Layer* last = content->getLastChild();
  content->height = last->y + last->height;
}

void Scroller::clear() {
  content->clear();
  content->height = 0;
}

void Scroller::draw() {
  if (color.a > 0) {
    g.setColor(color);
    g.drawRect(*this);
  }
}

void Scroller::touchOver(float px, float py) {
  (void)px;
  (void)py;
}

bool Scroller::touchDown(float px, float py, int id) {
  (void)id;
  const bool in = inside(px, py);
  if (in) {
    lastTouchY = py;
    touching = true;
  }
  return in;
}

void Scroller::touchMoved(float px, float py, int id) {
  (void)px;
  (void)id;
  const float h = height;
  const float k = content->height;
  // Nothing to drag when the content fits, or for a touch that began outside.
  if (!(k > h) || !touching) return;
  const float d = py - lastTouchY;
  velocity = d;
  float& offset = content->y;
  float overshoot = 0;
  if (offset > 0) {
    overshoot = offset;
  } else if (offset + k < h) {
    overshoot = h - (offset + k);
  }
  if (overshoot != 0) {
    // The further the content is pulled, the less it follows; a pull of the
    // scroller's whole height or more (any pull, for a scroller without
    // height) holds it where it is.
    const double follow = h > 0 ? std::clamp(1.0 - double(overshoot) / h, 0.0, 1.0) : 0.0;
    // Example: h 400 and overshoot 100 give follow 0.75, so a 10-pixel move shifts the content
    // 3.75 pixels.
    velocity = static_cast<float>(d * follow * 0.5);
  }
  offset += velocity;
  lastTouchY = py;
}

void Scroller::touchUp(float px, float py, int id) {
  (void)px;
  (void)py;
  (void)id;
  touching = false;
}

void Scroller::mouseScrolled(float px, float py, float dx, float dy) {
  (void)px;
  (void)py;
  (void)dx;
  // Replaces any current motion: dy 2 gives 8 pixels per frame.
  if (content->height > height) velocity = 4 * dy;
}

void Scroller::update() {
  if (touching) {
    scrollbarActivity = std::min(scrollbarActivity + 0.1f, 1.0f);
    return;
  }
  const float h = height;
  const float k = content->height;
  float& offset = content->y;
  // Above the top, or when the content fits, the offset keeps 86% of itself per frame: 50 becomes
  // 43.
  if (offset > 0 || k < h) {
    offset = static_cast<float>(offset * kSpringBack);
  } else if (offset + k < h) {
    const float pull = 1.0f - static_cast<float>(kSpringBack);
    // Past the bottom it eases towards h - k: h 400, k 1000 and offset -700 give -686.
    offset = static_cast<float>(kSpringBack * offset + static_cast<double>(pull) * (h - k));
  }
  velocity = static_cast<float>(velocity * kFriction);
  offset += velocity;
  if (std::abs(velocity) < 0.01f) scrollbarActivity = std::max(scrollbarActivity - 0.1f, 0.0f);
}

bool Scroller::isAnimating() const {
  if (touching) return false;  // the finger's moves bring the frames
  if (std::abs(velocity) >= 0.01f) return true;
  if (showScrollbar && fadeScrollbar && scrollbarActivity > 0) return true;
  // Springing back past an end, until it is within a quarter pixel.
  const float offset = content->y;
  const float k = content->height;
  const float h = height;
  float rest = offset;
  if (offset > 0 || k < h) {
    rest = 0;
  } else if (offset + k < h) {
    rest = h - k;
  }
  return std::abs(offset - rest) > 0.25f;
}

void Scroller::_draw() {
  if (!visible) return;
  Layer::_draw();
  if (showScrollbar) drawScrollbar();
}

void Scroller::drawScrollbar() {
  const float h = height;
  const float k = content->height;
  if (!(k > h)) return;
  g.fill();
  ScopedAlphaBlend blend(g, true);
  g.setColor(1, 1, 1, fadeScrollbar ? 0.1f + 0.15f * scrollbarActivity : 0.25f);
  float p = content->y / (h - k);
  float squash = 1;
  if (p > 1) {
    squash = 2 - p;
    p = 1;
  } else if (p < 0) {
    squash = 1 + p;
    p = 0;
  }
  // tanh keeps the squashed bar above half its length.
  if (squash < 1) squash = 1 + 0.5f * std::tanh(squash - 1);
  const float track = h - 20;
  // With h 400 and k 1000, the track is 380 and the bar 152 pixels.
  const float bar = track * (h / k) * squash;
  g.drawRoundedRect(Rectf(x + width - 20, y + 10 + (track - bar) * p, 10, bar), 5);
}
