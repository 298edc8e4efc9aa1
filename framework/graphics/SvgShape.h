#pragma once

#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/SvgNode.h"

namespace pugi {
class xml_node;
}
struct SvgLimits;

// One drawable element: rect, circle, ellipse, polygon, polyline or path
// (absolute M, L and C), flattened to point lists when read. The first
// contour is the outline, any further ones are holes of the fill.
class SVGShape : public SVGNode {
 public:
  SVGShape() = default;
  // Reads the element's paint, transform and geometry; its points are taken
  // from `limits` (geometry beyond the document's budget is left out).
  SVGShape(const pugi::xml_node& element, SvgLimits& limits);

  // Reads the paint and transform attributes of `element` over the current
  // ones, as for a shape element (used for use elements too).
  void readAttributes(const pugi::xml_node& element);

  void getLines(std::vector<glm::vec2>& points) override;
  using SVGNode::getTriangles;
  void getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                    std::vector<unsigned int>& indices, SvgLimits& limits) override;
  void applyParent(SVGStyle& style) override;
  void scale(float s) override;
  void scale(float sx, float sy) override;
  void flipX() override;
  void flipY() override;
  void rotate(float a) override;
  void translate(float tx, float ty) override;

  std::string id;
  std::vector<std::vector<glm::vec2>> contours;
  glm::vec4 strokeColor{0.0f};
  glm::vec4 fillColor{0.0f};
  glm::mat3 transform{1.0f};
  float strokeWidth = 1;
  bool hasStrokeWidth = false;
  bool hasFill = false;
  bool hasStroke = false;
  bool closed = false;

  // Appends the ellipse outline, about one point every 0.75 units of
  // circumference: a single point for a mean radius below 1.5, at most
  // SvgLimits::maxCurvePoints points for a huge one.
  static void ellipsePoints(float cx, float cy, float rx, float ry, std::vector<glm::vec2>& out);

 private:
  void readGeometry(const pugi::xml_node& element, SvgLimits& limits);
  void readPoints(const std::string& text, SvgLimits& limits);
  void readPath(const std::string& d, SvgLimits& limits);
};
