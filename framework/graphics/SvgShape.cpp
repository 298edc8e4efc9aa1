/*
 * Builds one SVG shape from an XML element. readAttributes takes paint, opacity and transform, and
 * readGeometry flattens rect, circle, ellipse, polygon, polyline or path data into point contours,
 * charging each contour against the shared SvgLimits budget. applyParent then folds in the
 * inherited style and maps every point through the combined transform. The scale, flip, rotate and
 * translate methods edit the points in place. getLines emits segments, and getTriangles emits fill
 * and stroke triangles; its triangulation cleans the contours in place, so later calls see the
 * cleaned points.
 */
#include "framework/graphics/SvgShape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include "framework/core/Log.h"
#include "framework/graphics/MitredLine.h"
#include "framework/graphics/Rectf.h"
#include "framework/graphics/RoundedRect.h"
#include "framework/graphics/SvgLimits.h"
#include "framework/graphics/SvgParse.h"
#include "framework/graphics/Triangulator.h"

namespace {

float number(const pugi::xml_node& e, const char* name) { return svgNumber(e.attribute(name).value()); }

// "x,y" -> point; false when the text holds no comma pair.
bool readPair(const std::string& text, glm::vec2& out) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  // Only the first comma splits the text: for "3,4,5" the y text is "4,5", which svgNumber reads
  // by its leading number as 4.
  out = glm::vec2(svgNumber(text.substr(0, comma)), svgNumber(text.substr(comma + 1)));
  return true;
}

}  // namespace

// The id is read first so that errors logged while reading the geometry can name the shape.
SVGShape::SVGShape(const pugi::xml_node& element, SvgLimits& limits) {
  id = element.attribute("id").value();
  readAttributes(element);
  readGeometry(element, limits);
}

void SVGShape::readAttributes(const pugi::xml_node& e) {
  if (auto a = e.attribute("stroke-width")) {
    strokeWidth = svgNumber(a.value());
    hasStrokeWidth = true;
  }
  // hasFill is reset on every call while hasStroke is not, so a later call with no fill attribute
  // turns the fill off but keeps an earlier stroke.
  hasFill = false;
  if (auto a = e.attribute("fill")) {
    hasFill = true;
    fillColor = parseColor(a.value());
    if (auto o = e.attribute("fill-opacity")) fillColor.a = svgNumber(o.value());
  }
  if (auto a = e.attribute("stroke")) {
    hasStroke = true;
    strokeColor = parseColor(a.value());
    if (auto o = e.attribute("stroke-opacity")) strokeColor.a = svgNumber(o.value());
  }
  if (auto a = e.attribute("transform")) transform = parseTransform(a.value());
  // opacity scales only the paints this element sets itself; inherited paints get the parent's
  // opacity in applyParent. For example, fill #ff0000 with fill-opacity 0.5 and opacity 0.5 ends
  // with alpha 0.25.
  if (auto a = e.attribute("opacity")) {
    const float opacity = svgNumber(a.value());
    if (e.attribute("fill")) fillColor.a *= opacity;
    if (e.attribute("stroke")) strokeColor.a *= opacity;
  }
}

void SVGShape::ellipsePoints(float cx, float cy, float rx, float ry, std::vector<glm::vec2>& out) {
  // For a mean radius of 10 the step is asin(0.15)/2 ≈ 0.0753 rad, an arc of about 0.75 units,
  // which gives about 84 points. Below a mean radius of 1.5 the asin argument exceeds 1 and the
  // step is NaN.
  const float step = static_cast<float>(std::asin(1.5 / ((double(rx) + ry) * 0.5)) * 0.5);
  // A huge radius would ask for unbounded points: cap their number.
  const float minStep = static_cast<float>(2 * M_PI / SvgLimits::maxCurvePoints);
  // A NaN step is kept on purpose: the first point is pushed, a becomes NaN, the comparison fails,
  // and the loop ends with a single point.
  const float use = std::isnan(step) ? step : std::max(step, minStep);
  std::size_t n = 0;
  for (float a = 0; a < 2 * M_PI && n < SvgLimits::maxCurvePoints; a += use, ++n) {
    out.push_back(glm::vec2(cx + rx * std::cos(a), cy + ry * std::sin(a)));
  }
}

void SVGShape::readGeometry(const pugi::xml_node& e, SvgLimits& limits) {
  const char* name = e.name();
  std::vector<glm::vec2> outline;
  if (std::strcmp(name, "rect") == 0) {
    const float x = number(e, "x"), y = number(e, "y"), w = number(e, "width"), h = number(e, "height");
    const float rx = number(e, "rx");
    // Only rx selects rounded corners and gives the corner radius; ry is not read.
    if (rx == 0) {
      outline = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    } else {
      getRoundedRectVerts(Rectf(x, y, w, h), rx, outline);
      // Keeps all but the last two vertices from getRoundedRectVerts, and empties a list shorter
      // than two.
      outline.resize(outline.size() >= 2 ? outline.size() - 2 : 0);
    }
    closed = true;
  } else if (std::strcmp(name, "circle") == 0 || std::strcmp(name, "ellipse") == 0) {
    // Circle and ellipse differ at the first letter; a circle reads r for both radii.
    const bool circle = name[0] == 'c';
    const float rx = number(e, circle ? "r" : "rx"), ry = number(e, circle ? "r" : "ry");
    if (rx < 0 || ry < 0) {
      Log::e() << "ERROR: negative radius in shape '" << id << "'";
    } else {
      ellipsePoints(number(e, "cx"), number(e, "cy"), rx, ry, outline);
    }
    closed = true;
  } else if (std::strcmp(name, "polygon") == 0 || std::strcmp(name, "polyline") == 0) {
    readPoints(e.attribute("points").value(), limits);
    // Index 4 is 'g' in "polygon" and 'l' in "polyline", so only polygons are closed.
    closed = name[4] == 'g';
    // readPoints and readPath charge limits themselves, so these branches return before the final
    // take.
    return;
  } else if (std::strcmp(name, "path") == 0) {
    readPath(e.attribute("d").value(), limits);
    return;
  } else {
    Log::e() << "ERROR: don't know how to parse " << name;
    return;
  }
  // If the budget refuses the outline, the shape keeps no contour at all.
  if (limits.take(outline.size())) contours.push_back(std::move(outline));
}

void SVGShape::readPoints(const std::string& text, SvgLimits& limits) {
  const auto pieces = svgTokens(text);
  // An odd count is only logged: the loop pairs what it can and drops the last lone number.
  if (pieces.size() % 2 != 0) {
    Log::e() << "ERROR: odd number of coordinates in the points of shape '" << id << "'";
  }
  std::vector<glm::vec2> outline;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    outline.push_back(glm::vec2(svgNumber(pieces[i]), svgNumber(pieces[i + 1])));
  }
  if (limits.take(outline.size())) contours.push_back(std::move(outline));
}

void SVGShape::readPath(const std::string& d, SvgLimits& limits) {
  const auto tokens = svgTokens(d);
  bool complained = false;
  auto complain = [&](const char* what) {
    if (!complained) Log::e() << "ERROR: " << what << " in the path of shape '" << id << "'";
    complained = true;
  };
  // Tokens are blank-separated, so a command letter is glued to its first pair, as in "M10,20",
  // and a curve's other two pairs follow as their own tokens.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const char command = token[0];
    // Tokens starting with a digit, '-' or '.' are skipped, so implicit repeats of a command draw
    // nothing.
    if (std::isdigit(static_cast<unsigned char>(command)) || command == '-' || command == '.') continue;
    if (command != 'M' && command != 'L' && command != 'C') continue;
    glm::vec2 p;
    if (!readPair(token.substr(1), p)) {
      complain("a command without an x,y pair");
      if (command == 'C') i += 2;
      continue;
    }
    if (command == 'M') {
      // Each M starts a new contour; once the budget is spent, parsing stops and the rest of the
      // path is dropped.
      if (!limits.take(1)) break;
      contours.push_back({p});
      continue;
    }
    if (contours.empty()) {
      complain("a command before any move");
      if (command == 'C') i += 2;
      continue;
    }
    auto& contour = contours.back();
    if (command == 'L') {
      if (!limits.take(1)) break;
      contour.push_back(p);
      continue;
    }
    glm::vec2 c2, end;
    // The first control point p comes from the C token itself; the second control point and the
    // end come from the next two tokens.
    if (i + 2 >= tokens.size() || !readPair(tokens[i + 1], c2) || !readPair(tokens[i + 2], end)) {
      complain("a curve without its three x,y pairs");
      i += 2;
      continue;
    }
    i += 2;
    const std::size_t before = contour.size();
    // The curve starts at the contour's last point, which doBezierCubic does not append again.
    doBezierCubic(contour.back(), p, c2, end, contour);
    // If the budget refuses the curve, the whole curve is undone, so a contour never ends partway
    // through a curve.
    if (!limits.take(contour.size() - before)) {
      contour.resize(before);
      break;
    }
  }
  // Only the first contour is tested: if the path returns to its start, the repeated point is
  // dropped and the shape counts as closed.
  if (!contours.empty() && contours[0].size() >= 2 && contours[0].back() == contours[0].front()) {
    contours[0].pop_back();
    closed = true;
  }
}

void SVGShape::getLines(std::vector<glm::vec2>& points) {
  if (contours.empty()) {
    Log::e() << "ERROR: shape '" << id << "' with no points";
    return;
  }
  for (const auto& contour : contours) {
    // Each consecutive pair of points becomes one segment; no segment joins the last point back to
    // the first.
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
      points.push_back(contour[i]);
      points.push_back(contour[i + 1]);
    }
  }
}

void SVGShape::getTriangles(std::vector<glm::vec2>& positions, std::vector<glm::vec4>& colors,
                            std::vector<unsigned int>& indices, SvgLimits& limits) {
  if (hasFill) {
    for (std::size_t i = 0; i < contours.size(); ++i) {
      // Any contour under 3 points ends the whole call, stroke included.
      if (contours[i].size() < 3) {
        Log::e() << "ERROR: shape '" << id << "', " << i << " with less than 3 points";
        return;
      }
    }
    if (limits.workLeft()) {
      // n is the count of positions appended, so adding one colour per new position keeps colors
      // aligned with positions.
      const int n = Triangulator().triangulate(contours, positions, indices, limits.triangulationLeft);
      colors.insert(colors.end(), static_cast<std::size_t>(n), fillColor);
    }
  }
  if (hasStroke) {
    for (const auto& contour : contours) {
      // A contour under 2 points ends the call before any stroke is made.
      if (contour.size() < 2) return;
    }
    MitredLine line;
    line.squareCap = true;
    line.oneSided = false;
    line.width = strokeWidth;
    for (const auto& contour : contours) {
      const int n = line.getVerts(contour, positions, indices, closed, false);
      colors.insert(colors.end(), static_cast<std::size_t>(n), strokeColor);
    }
  }
}

void SVGShape::applyParent(SVGStyle& style) {
  fillColor.a *= style.opacity;
  strokeColor.a *= style.opacity;
  // The parent transform is composed before this shape's own, and style is updated in place for
  // the caller.
  style.transform = style.transform * transform;
  for (auto& contour : contours) {
    for (auto& p : contour) p = glm::vec2(style.transform * glm::vec3(p, 1.0f));
  }
  if (!hasFill && style.fill) {
    // An inherited colour replaces the one scaled above, so the parent's opacity is applied to it
    // only once.
    fillColor = glm::vec4(style.fillColor, style.fillOpacity * style.opacity);
    hasFill = true;
  }
  if (!hasStroke && style.stroke) {
    strokeColor = glm::vec4(style.strokeColor, style.strokeOpacity * style.opacity);
    hasStroke = true;
  }
  if (hasStroke && !hasStrokeWidth) strokeWidth = style.strokeWidth;
}

void SVGShape::scale(float s) {
  for (auto& contour : contours) {
    for (auto& p : contour) p *= s;
  }
  strokeWidth *= s;
}

void SVGShape::scale(float sx, float sy) {
  for (auto& contour : contours) {
    for (auto& p : contour) p *= glm::vec2(sx, sy);
  }
  // Stroke width follows the larger factor: scale(2, 0.5) doubles it.
  strokeWidth *= std::max(sx, sy);
}

void SVGShape::flipX() {
  for (auto& contour : contours) {
    for (auto& p : contour) p.x = -p.x;
    // Mirroring flips each contour's winding; reversing the point order restores it.
    std::reverse(contour.begin(), contour.end());
  }
}

void SVGShape::flipY() {
  for (auto& contour : contours) {
    for (auto& p : contour) p.y = -p.y;
    std::reverse(contour.begin(), contour.end());
  }
}

void SVGShape::rotate(float a) {
  const float c = std::cos(a), s = std::sin(a);
  for (auto& contour : contours) {
    // For a = π/2, the point (1, 0) becomes (0, -1).
    for (auto& p : contour) p = glm::vec2(p.x * c + p.y * s, -p.x * s + p.y * c);
  }
}

void SVGShape::translate(float tx, float ty) {
  for (auto& contour : contours) {
    for (auto& p : contour) p += glm::vec2(tx, ty);
  }
}
