#pragma once

#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/SvgLimits.h"

// What a group hands down to its children: the paint and the transform in
// force. Matrices map column vectors, p' = M (x, y, 1).
struct SVGStyle {
  float opacity = 1;
  glm::mat3 transform{1.0f};
  bool fill = false;  // a fill colour is handed down
  glm::vec3 fillColor{0.0f};
  bool stroke = false;
  glm::vec3 strokeColor{0.0f};
  float strokeWidth = 1;
  float fillOpacity = 1;
  float strokeOpacity = 1;
};

// A node of an SVG document: a group or a drawable shape. Owned through
// shared pointers; main thread while an icon is built.
class SVGNode {
 public:
  virtual ~SVGNode() = default;
  // Appends each segment of every contour as two points.
  virtual void getLines(std::vector<glm::vec2>& points) = 0;
  // Appends fill and stroke triangles; the three lists stay parallel
  // (indices count from the start of positions). The fills of the whole
  // subtree share one triangulation budget.
  virtual void getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                            std::vector<unsigned int>& indices) {
    SvgLimits limits;
    getTriangles(positions, colors, indices, limits);
  }
  // The same, drawing the triangulation work from `limits`.
  virtual void getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                            std::vector<unsigned int>& indices, SvgLimits& limits) = 0;
  // Takes the inherited paint and transform; run once per document, after
  // which every point is absolute.
  virtual void applyParent(SVGStyle& style) = 0;
  virtual void scale(float s) = 0;
  virtual void scale(float sx, float sy) = 0;
  virtual void flipX() = 0;
  virtual void flipY() = 0;
  // Radians.
  virtual void rotate(float a) = 0;
  virtual void translate(float tx, float ty) = 0;
};
