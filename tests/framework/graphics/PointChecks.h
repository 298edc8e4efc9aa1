#pragma once

#include <cmath>
#include <vector>

#include <glm/vec2.hpp>

// Whether every point a builder made (outline, mesh) is finite.
inline bool allFinite(const std::vector<glm::vec2>& points) {
  for (glm::vec2 p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}
