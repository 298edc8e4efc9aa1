/*
 * Loads an SVG file through pugixml into a tree of groups and shapes, then hands out its
 * triangles. load parses the viewBox, collects defs, builds the root group against one shared
 * points budget and pushes the default style down once. scale and getTriangles touch the tree only
 * when root is set, which happens only after a successful parse.
 */
#include "framework/graphics/SvgDoc.h"

#include <climits>
#include <cstdlib>

#include <pugixml.hpp>

#include "framework/core/Log.h"
#include "framework/graphics/SvgGroup.h"
#include "framework/graphics/SvgParse.h"
#include "framework/graphics/SvgShape.h"

bool SVGDoc::load(std::string path) {
  // These are reset so a second load neither keeps old defs nor starts from a spent budget.
  defs.clear();
  limits_ = SvgLimits();
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_file(path.c_str());
  if (!result) {
    Log::e() << "ERROR: could not load svg - pu_gi says " << result.description() << " - at character "
             << result.offset;
    return false;
  }
  const pugi::xml_node element = doc.document_element();
  parseViewBox(element.attribute("viewBox").value());
  width = viewBox[2];
  height = viewBox[3];
  parseDefs(element);
  root = std::make_shared<SVGGroup>(element, defs, limits_);
  SVGStyle style;
  root->applyParent(style);
  return true;
}

void SVGDoc::parseViewBox(std::string text) {
  const auto pieces = svgTokens(text);
  // A bad viewBox is logged but not fatal. Missing numbers become 0, so a document without a
  // viewBox gets width and height 0.
  if (pieces.size() < 4) Log::e() << "ERROR: svg viewBox '" << text << "' does not hold four numbers";
  for (int i = 0; i < 4; ++i) {
    long value = 0;
    if (i < static_cast<int>(pieces.size())) {
      // Only integers are read: "10.5" gives 10. The clamp keeps a huge value within int before
      // the float cast.
      value = std::strtol(pieces[i].c_str(), nullptr, 10);
      if (value > INT_MAX) value = INT_MAX;
      if (value < INT_MIN) value = INT_MIN;
    }
    viewBox[i] = static_cast<float>(value);
  }
}

void SVGDoc::parseDefs(const pugi::xml_node& node) {
  const pugi::xml_node container = node.child("defs");
  if (!container) return;
  for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    auto shape = std::make_shared<SVGShape>(child, limits_);
    defs[shape->id] = shape;
  }
}

void SVGDoc::scale(float s) {
  if (root) root->scale(s);
  width *= s;
  height *= s;
}

void SVGDoc::getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                          std::vector<unsigned int>& indices) {
  // The fills of the whole document share one triangulation budget.
  SvgLimits work;
  if (root) root->getTriangles(positions, colors, indices, work);
}
