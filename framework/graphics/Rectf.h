#pragma once

#include <glm/vec2.hpp>

// A rectangle of floats in pixels, y growing downwards. Width and height may be
// negative; the point test and growToInclude treat such a rectangle as its
// normalised form. The base of every layer.
struct Rectf {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  Rectf() = default;
  Rectf(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

  void inset(float d);
  void inset(float dx, float dy);
  void set(float x, float y, float width, float height);
  void set(const Rectf& r);
  // Every edge counts as inside.
  bool inside(glm::vec2 p) const;
  bool inside(float px, float py) const;
  void setFromCentre(float cx, float cy, float w, float h);
  // The smallest rectangle of non-negative size holding this one and p.
  void growToInclude(glm::vec2 p);
};
