#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// Fills one outline with holes: the triangles of an SVG shape's fill.
// Stateless; a default-constructed object serves each call. Main thread in
// this system, though any thread may call it.
class Triangulator {
 public:
  // Most points (all contours together) one call accepts; larger shapes are
  // refused.
  static constexpr std::size_t maxPoints = 10016;

  // contours: the outline first, then the holes; cleaned in place (points
  // closer than 0.0001 to the previous one and a repeated closing point are
  // dropped). Appends every cleaned point to positions, contour after
  // contour, and three indices per triangle into positions. Returns the
  // number of positions appended, 0 (and appends nothing) when the shape is
  // refused.
  int triangulate(std::vector<std::vector<glm::vec2>>& contours, std::vector<glm::vec2>& positions,
                  std::vector<unsigned int>& indices);
  // The same, drawing the work (elementary steps) from `workLeft`, which is
  // left reduced by what the call spent; a shape that needs more than is
  // left is refused. Shapes that share one budget are bounded together.
  int triangulate(std::vector<std::vector<glm::vec2>>& contours, std::vector<glm::vec2>& positions,
                  std::vector<unsigned int>& indices, std::int64_t& workLeft);
};
