#include "framework/graphics/SvgParse.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/core/Helpers.h"
#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SvgLimits.h"

namespace {

// The numbers of one transform's argument list: comma or blank separated.
std::vector<float> arguments(const std::string& text) {
  std::vector<float> values;
  std::string piece;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ',' || c == ' ') {
      if (!piece.empty()) values.push_back(svgNumber(piece));
      piece.clear();
      if (values.size() == 2) break;
    } else {
      piece += c;
    }
  }
  return values;
}

}  // namespace

float svgNumber(const char* text) {
  if (!text) return 0;
  // Read without the locale: a host may have set one whose decimal mark is a
  // comma. Leading white space and a plus sign are taken as strtod takes them.
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  if (text[0] == '+' && text[1] != '-') ++text;
  double value = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
  (void)end;
  if (error == std::errc::invalid_argument) return 0;
  if (error != std::errc() || !(std::fabs(value) <= std::numeric_limits<float>::max())) {
    Log::e() << "ERROR: svg number out of range '" << text << "'";
    return 0;
  }
  return static_cast<float>(value);
}

std::vector<std::string> svgTokens(const std::string& text) { return split(text, " ", true); }

glm::vec4 parseColor(const std::string& text) {
  if (text == "none") return glm::vec4(0, 0, 0, 0);
  std::string digits;
  if (!text.empty() && text[0] == '#') {
    digits = text.substr(1);
  } else {
    Log::e() << "ERROR: color does not have a # '" << text << "'";
    if (text.size() > 1) digits = text.substr(1);
  }
  // Read as strtol would, stopping at the first character that is not a hex
  // digit; at most the low 24 bits matter.
  unsigned long value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    value = ((value << 4) | static_cast<unsigned long>(d)) & 0xffffffffUL;
  }
  return hexColor(static_cast<int>(value & 0xffffff), 1.0f);
}

glm::mat3 parseTransform(const std::string& text) {
  glm::mat3 m(1.0f);
  for (const auto& piece : split(text, ")")) {
    const auto open = piece.find('(');
    if (piece.find("translate") != std::string::npos) {
      if (open == std::string::npos) continue;
      const auto v = arguments(piece.substr(open + 1));
      if (v.empty()) continue;
      glm::mat3 t(1.0f);
      t[2] = glm::vec3(v[0], v.size() > 1 ? v[1] : 0.0f, 1.0f);
      m = m * t;
    } else if (piece.find("rotate") != std::string::npos) {
      if (open == std::string::npos) continue;
      const auto v = arguments(piece.substr(open + 1));
      if (v.empty()) continue;
      const float a = v[0] * static_cast<float>(M_PI) / 180.0f;
      glm::mat3 r(1.0f);
      r[0] = glm::vec3(std::cos(a), std::sin(a), 0.0f);
      r[1] = glm::vec3(-std::sin(a), std::cos(a), 0.0f);
      m = m * r;
    }
  }
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      if (std::fabs(m[c][r]) < 0.0001f) m[c][r] = 0;
    }
  }
  return m;
}

void doBezierCubic(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, std::vector<glm::vec2>& out) {
  float step = 1.0f / glm::length(p3 - p0);
  // A very long (or not finite) span would ask for unbounded points.
  const float minStep = 1.0f / static_cast<float>(SvgLimits::maxCurvePoints);
  if (!(step >= minStep)) step = minStep;
  std::size_t added = 0;
  for (float t = step; t < 1.0f && added + 1 < SvgLimits::maxCurvePoints; t += step, ++added) {
    const float u = 1.0f - t;
    out.push_back(u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3);
  }
  out.push_back(p3);
}
