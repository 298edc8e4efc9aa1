#pragma once

#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

// Readers of SVG attribute text. Every number from the file enters through
// svgNumber, which turns text that is not a finite float into 0.

// "#rrggbb" -> (r, g, b, 1); "none" -> (0, 0, 0, 0); anything else is logged
// and read from its second character on.
glm::vec4 parseColor(const std::string& text);

// translate(x,y) and rotate(degrees), applied left to right; other
// transforms are ignored. Entries below 0.0001 in magnitude become 0.
glm::mat3 parseTransform(const std::string& text);

// Appends the cubic Bezier from p0 (not appended) to p3, one point per unit of
// |p3 - p0| and at most SvgLimits::maxCurvePoints points.
void doBezierCubic(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, std::vector<glm::vec2>& out);

// The leading decimal number of the text (0 when there is none); a value that
// is infinite, not a number or beyond float range is logged and read as 0.
float svgNumber(const char* text);
inline float svgNumber(const std::string& text) { return svgNumber(text.c_str()); }

// The blank-separated pieces of the text, empty pieces skipped.
std::vector<std::string> svgTokens(const std::string& text);
