/*
 * Triangulates an outline with holes. The contours are cleaned in place and size-checked, then fed
 * point by point to PolygonTriangulator, each point tagged with its index and its contour. The
 * resulting triangles are mapped back through those tags to indices into positions. The work is
 * bounded by a budget passed by reference.
 */
#include "framework/graphics/Triangulator.h"

#include <memory>
#include <new>

#include "framework/core/Log.h"
#include "platform/triangulation/PolygonTriangulator.h"

namespace {

// Drops every point closer than 0.0001 to the point kept before it, then a
// last point repeating the first.
void clean(std::vector<glm::vec2>& contour) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    if (kept > 0) {
      const glm::vec2 d = contour[i] - contour[kept - 1];
      // Squared lengths avoid a square root; the threshold is 0.0001 squared.
      if (d.x * d.x + d.y * d.y < 0.0001f * 0.0001f) continue;
    }
    // Compacts in place: kept is the count of points accepted so far.
    contour[kept++] = contour[i];
  }
  contour.resize(kept);
  // Drops closing points equal to the first, repeatedly, but never below two points.
  if (contour.size() >= 3) {
    while (contour.size() > 2 && contour.back() == contour.front()) contour.pop_back();
  }
}

}  // namespace

int Triangulator::triangulate(std::vector<std::vector<glm::vec2>>& contours, std::vector<glm::vec2>& positions,
                              std::vector<unsigned int>& indices) {
  std::int64_t workLeft = triangulation::PolygonTriangulator::defaultBudget;
  return triangulate(contours, positions, indices, workLeft);
}

int Triangulator::triangulate(std::vector<std::vector<glm::vec2>>& contours, std::vector<glm::vec2>& positions,
                              std::vector<unsigned int>& indices, std::int64_t& workLeft) {
  // Cleaning runs first so the size checks count only points that will be triangulated.
  for (auto& contour : contours) clean(contour);
  if (contours.empty() || contours[0].size() < 3) {
    Log::e() << "Triangulator received initial shape of less than 3 points";
    return 0;
  }
  std::size_t total = 0;
  for (const auto& contour : contours) total += contour.size();
  if (total > maxPoints) {
    Log::e() << "Triangulator refused a shape of " << total << " points (at most " << maxPoints << ")";
    return 0;
  }
  for (std::size_t i = 1; i < contours.size(); ++i) {
    if (contours[i].size() < 3) {
      Log::e() << "Triangulator received another shape that wasn't valid";
      return 0;
    }
  }

  std::unique_ptr<triangulation::PolygonTriangulator> kit;
  try {
    // Storage for this shape's points only: a small shape allocates little.
    kit = std::make_unique<triangulation::PolygonTriangulator>(total);
  } catch (const std::bad_alloc&) {
    Log::e() << "ERROR - couldn't start Poly2Tri";
    return 0;
  }
  for (std::size_t c = 0; c < contours.size(); ++c) {
    for (std::size_t i = 0; i < contours[c].size(); ++i) {
      kit->pushPoint(contours[c][i].x, contours[c][i].y, static_cast<int>(i), static_cast<int>(c));
    }
    kit->addEdge();
  }
  // A refusal here includes running out of workLeft.
  const auto status = kit->triangulate(workLeft);
  if (status != triangulation::PolygonTriangulator::Status::Ok) {
    Log::e() << "Triangulator refused a shape: " << triangulation::PolygonTriangulator::describe(status);
    return 0;
  }

  // Where each contour's first point lands in positions.
  const std::size_t base = positions.size();
  // With 10 positions already present and contours of 5 and 4 points, the starts are 10 and 15, so
  // the point tagged index 2 of contour 1 becomes index 17.
  std::vector<std::size_t> contourStart(contours.size());
  std::size_t at = base;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    contourStart[c] = at;
    at += contours[c].size();
  }
  positions.reserve(at);
  for (const auto& contour : contours) positions.insert(positions.end(), contour.begin(), contour.end());
  const auto& points = kit->points();
  indices.reserve(indices.size() + kit->triangles().size() * 3);
  for (const auto& triangle : kit->triangles()) {
    for (int corner : triangle) {
      const auto& p = points[corner];
      indices.push_back(static_cast<unsigned int>(contourStart[p.tagB] + p.tagA));
    }
  }
  // total equals the number of positions appended, since every cleaned point is copied.
  return static_cast<int>(total);
}
