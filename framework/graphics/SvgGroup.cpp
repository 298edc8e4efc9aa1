/*
 * Builds one SVG group from its XML element. Attributes are read first; then each element child
 * becomes a nested group, a copy of a def for use, or a shape, all drawing points from the shared
 * SvgLimits. applyParent folds the group's opacity, transform and paint into the inherited style
 * and passes a copy to each child. Drawing and geometric edits forward to every child in order.
 */
#include "framework/graphics/SvgGroup.h"

#include <cstring>

#include <pugixml.hpp>

#include "framework/core/Log.h"
#include "framework/graphics/SvgLimits.h"
#include "framework/graphics/SvgParse.h"
#include "framework/graphics/SvgShape.h"

SVGGroup::SVGGroup(const pugi::xml_node& element, const std::map<std::string, std::shared_ptr<SVGShape>>& defs,
                   SvgLimits& limits, int depth) {
  readAttributes(element);
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    if (std::strcmp(name, "g") == 0) {
      // The root is depth 0, so a g at depth 65 is dropped with its whole subtree, while its
      // siblings stay.
      if (depth + 1 > SvgLimits::maxDepth) {
        Log::e() << "ERROR: svg groups nested deeper than " << SvgLimits::maxDepth << ", the rest is left out";
        continue;
      }
      children.push_back(std::make_shared<SVGGroup>(child, defs, limits, depth + 1));
    } else if (std::strcmp(name, "use") == 0) {
      addUse(child, defs, limits);
    } else if (std::strcmp(name, "desc") == 0 || std::strcmp(name, "defs") == 0 || std::strcmp(name, "title") == 0) {
      continue;
    } else {
      children.push_back(std::make_shared<SVGShape>(child, limits));
    }
  }
}

// A copy of the defined shape with the use element's own attributes read
// over it. Only shapes can be defined, so a use can never lead to itself.
void SVGGroup::addUse(const pugi::xml_node& element, const std::map<std::string, std::shared_ptr<SVGShape>>& defs,
                      SvgLimits& limits) {
  const pugi::xml_attribute href = element.attribute("xlink:href");
  if (!href) {
    Log::e() << "ERROR: use without href";
    return;
  }
  const std::string ref = href.value();
  // The first character is stripped as the fragment mark, so "#star" looks up "star". An empty
  // href finds nothing.
  const auto found = ref.empty() ? defs.end() : defs.find(ref.substr(1));
  if (found == defs.end() || !found->second) {
    Log::e() << "ERROR: use refers to no defined shape '" << ref << "'";
    return;
  }
  const SVGShape& def = *found->second;
  std::size_t points = 0;
  // A use costs as many budget points as the def holds, so repeated uses of one large shape still
  // stop at the document cap.
  for (const auto& contour : def.contours) points += contour.size();
  auto copy = std::make_shared<SVGShape>();
  copy->id = def.id;
  // Over the document's budget the copy keeps its paint but no geometry.
  if (limits.take(points)) copy->contours = def.contours;
  copy->strokeColor = def.strokeColor;
  copy->fillColor = def.fillColor;
  copy->transform = def.transform;
  copy->strokeWidth = def.strokeWidth;
  copy->hasStrokeWidth = def.hasStrokeWidth;
  copy->hasFill = def.hasFill;
  copy->hasStroke = def.hasStroke;
  copy->closed = def.closed;
  copy->readAttributes(element);
  children.push_back(copy);
}

void SVGGroup::readAttributes(const pugi::xml_node& e) {
  if (auto a = e.attribute("stroke-width")) {
    strokeWidth = svgNumber(a.value());
    hasStrokeWidth = true;
  }
  // Only "#..." colours and "none" count. A named colour such as "red" is ignored, and the
  // inherited paint stays.
  auto paint = [](const pugi::xml_attribute& a, bool& has, bool& visible, glm::vec3& color) {
    if (!a) return;
    const std::string value = a.value();
    if (!value.empty() && value[0] == '#') {
      has = true;
      visible = true;
      color = glm::vec3(parseColor(value));
    } else if (value == "none") {
      has = true;
      visible = false;
    }
  };
  paint(e.attribute("fill"), hasFill, fillVisible, fillColor);
  paint(e.attribute("stroke"), hasStroke, strokeVisible, strokeColor);
  if (auto a = e.attribute("fill-opacity")) {
    fillOpacity = svgNumber(a.value());
    hasFillOpacity = true;
  }
  if (auto a = e.attribute("stroke-opacity")) {
    strokeOpacity = svgNumber(a.value());
    hasStrokeOpacity = true;
  }
  // A transform attribute replaces the identity. Opacity has no flag because its default of 1
  // changes nothing when multiplied.
  if (auto a = e.attribute("transform")) transform = parseTransform(a.value());
  if (auto a = e.attribute("opacity")) opacity = svgNumber(a.value());
}

void SVGGroup::applyParent(SVGStyle& style) {
  // Opacities multiply down the tree: 0.5 inside 0.5 gives 0.25.
  style.opacity *= opacity;
  // The product is parent times own, so a point gets this group's transform first, then each
  // ancestor's.
  style.transform = style.transform * transform;
  if (hasFill) {
    style.fill = fillVisible;
    style.fillColor = fillColor;
  }
  // Attributes the group does not set leave the inherited values in place.
  if (hasFillOpacity) style.fillOpacity = fillOpacity;
  if (hasStroke) {
    style.stroke = strokeVisible;
    style.strokeColor = strokeColor;
  }
  if (hasStrokeOpacity) style.strokeOpacity = strokeOpacity;
  if (hasStrokeWidth) style.strokeWidth = strokeWidth;
  for (auto& child : children) {
    // Each child starts from its own copy, so one child's settings cannot reach its siblings.
    SVGStyle own = style;
    child->applyParent(own);
  }
}

void SVGGroup::getLines(std::vector<glm::vec2>& points) {
  for (auto& child : children) child->getLines(points);
}

void SVGGroup::getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                            std::vector<unsigned int>& indices, SvgLimits& limits) {
  // All children draw from the same triangulation budget in document order, so the later children
  // are the ones cut.
  for (auto& child : children) child->getTriangles(positions, colors, indices, limits);
}

void SVGGroup::scale(float s) {
  for (auto& child : children) child->scale(s);
}

void SVGGroup::scale(float sx, float sy) {
  for (auto& child : children) child->scale(sx, sy);
}

void SVGGroup::flipX() {
  for (auto& child : children) child->flipX();
}

void SVGGroup::flipY() {
  for (auto& child : children) child->flipY();
}

void SVGGroup::rotate(float a) {
  for (auto& child : children) child->rotate(a);
}

void SVGGroup::translate(float tx, float ty) {
  for (auto& child : children) child->translate(tx, ty);
}
