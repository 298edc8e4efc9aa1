/*
 * Setters, insets and a point test for Rectf. The point test and growToInclude compare against
 * each axis's lower and upper edge, so a rectangle with negative width or height behaves as if
 * normalised.
 */
#include "framework/graphics/Rectf.h"

#include <algorithm>

void Rectf::inset(float d) { inset(d, d); }

// Moves each edge inward, so the size shrinks by twice the amount. inset(5) on x 0, width 100
// gives x 5, width 90. A negative amount grows the rectangle.
void Rectf::inset(float dx, float dy) {
  x += dx;
  y += dy;
  width -= 2 * dx;
  height -= 2 * dy;
}

void Rectf::set(float nx, float ny, float w, float h) {
  x = nx;
  y = ny;
  width = w;
  height = h;
}

void Rectf::set(const Rectf& r) { *this = r; }

bool Rectf::inside(glm::vec2 p) const { return inside(p.x, p.y); }

bool Rectf::inside(float px, float py) const {
  return std::min(x, x + width) <= px && px <= std::max(x, x + width) &&
         std::min(y, y + height) <= py && py <= std::max(y, y + height);
}

void Rectf::setFromCentre(float cx, float cy, float w, float h) {
  x = cx - w / 2;
  y = cy - h / 2;
  width = w;
  height = h;
}

void Rectf::growToInclude(glm::vec2 p) {
  // Takes the real extremes before adding p, so x 10, width -4 with p (0, 0) gives x 0, width 10.
  const float left = std::min(std::min(x, x + width), p.x);
  const float right = std::max(std::max(x, x + width), p.x);
  const float top = std::min(std::min(y, y + height), p.y);
  const float bottom = std::max(std::max(y, y + height), p.y);
  x = left;
  y = top;
  width = right - left;
  height = bottom - top;
}
