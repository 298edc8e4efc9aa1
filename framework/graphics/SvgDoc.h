#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/SvgLimits.h"

namespace pugi {
class xml_node;
}
class SVGGroup;
class SVGShape;

// An SVG file turned into coloured triangles: loaded once, optionally
// scaled, asked for its triangles, then discarded. Reads a small subset of
// SVG (see SVGGroup and SVGShape). The file is outside input: whatever it
// holds, loading takes bounded time and memory and throws nothing. Main
// thread.
class SVGDoc {
 public:
  // True when the file was read (the XML parsed).
  bool load(std::string path);
  // The first four blank-separated integers become viewBox.
  void parseViewBox(std::string text);
  // Every child element of the node's first "defs" child becomes a shape
  // stored under its id.
  void parseDefs(const pugi::xml_node& node);
  void scale(float s);
  void getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                    std::vector<unsigned int>& indices);

  // The viewBox size, times every scale.
  float width = 0;
  float height = 0;
  // x, y, width, height.
  glm::vec4 viewBox{0.0f};
  std::map<std::string, std::shared_ptr<SVGShape>> defs;
  std::shared_ptr<SVGGroup> root;

 private:
  SvgLimits limits_;
};
