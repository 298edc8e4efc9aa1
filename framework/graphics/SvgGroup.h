#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "framework/graphics/SvgNode.h"

namespace pugi {
class xml_node;
}
class SVGShape;
struct SvgLimits;

// A g element or the document root: children in document order and the
// paint and transform it hands down to them.
class SVGGroup : public SVGNode {
 public:
  // Builds the group and its subtree; `use` elements copy shapes of `defs`.
  // `depth` counts the groups above; groups deeper than SvgLimits::maxDepth
  // are left out.
  SVGGroup(const pugi::xml_node& element, const std::map<std::string, std::shared_ptr<SVGShape>>& defs,
           SvgLimits& limits, int depth = 0);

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

  std::vector<std::shared_ptr<SVGNode>> children;
  glm::mat3 transform{1.0f};
  float opacity = 1;
  bool hasFill = false;
  bool hasStroke = false;
  bool hasStrokeWidth = false;
  bool hasFillOpacity = false;
  bool hasStrokeOpacity = false;
  bool fillVisible = false;
  glm::vec3 fillColor{0.0f};
  bool strokeVisible = false;
  glm::vec3 strokeColor{0.0f};
  float strokeWidth = 1;
  float fillOpacity = 1;
  float strokeOpacity = 1;

 private:
  void readAttributes(const pugi::xml_node& element);
  void addUse(const pugi::xml_node& element, const std::map<std::string, std::shared_ptr<SVGShape>>& defs,
              SvgLimits& limits);
};
