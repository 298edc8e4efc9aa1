/*
 * Checks a polygon with holes built from pushed points and closed rings, triangulates it with
 * EarClipper, and accepts the result only when the triangles' summed area matches the outline less
 * the holes. triangulate seeds budget_ from the caller and run clears old triangles. check then
 * tests, in order, for overflow, non-finite points, an open contour, short rings, crossing edges
 * and misplaced holes. Next, clipper_.run fills triangles_, and a final area test decides between
 * Ok and Failed. A test that stops on an empty budget_ reports TooComplex, not its own failure.
 */
#include "platform/triangulation/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>

namespace triangulation {

namespace {

// Gives -1, 0 or 1, so the product of two signs is negative only when two points lie strictly on
// opposite sides.
int sign(double v) { return (v > 0) - (v < 0); }

}  // namespace

PolygonTriangulator::PolygonTriangulator(std::size_t maxPoints)
    : maxPoints_(maxPoints), clipper_(coords_, budget_) {
  // A ring that passes check holds three or more points, so a polygon within capacity has at most
  // maxPoints / 3 rings (10 points reserve 4).
  points_.reserve(maxPoints);
  coords_.reserve(maxPoints);
  rings_.reserve(maxPoints / 3 + 1);
  edges_.reserve(maxPoints);
  boxes_.reserve(maxPoints / 3 + 1);
  triangles_.reserve(EarClipper::maxNodes(maxPoints, maxPoints / 3 + 1));
  clipper_.reserve(maxPoints, maxPoints / 3 + 1);
}

bool PolygonTriangulator::pushPoint(float x, float y, int tagA, int tagB) {
  // The point is dropped and the flag stays set, so every later triangulate answers TooManyPoints.
  if (points_.size() >= maxPoints_) {
    overflow_ = true;
    return false;
  }
  points_.push_back({x, y, tagA, tagB});
  coords_.push_back({x, y});
  return true;
}

void PolygonTriangulator::addEdge() {
  int first = 0;
  // A ring starts where the previous one ended: 4 points, addEdge, 3 points, addEdge gives rings
  // {0, 4} and {4, 3}. Two calls with nothing pushed between them make a ring of 0 points, which
  // check refuses.
  if (!rings_.empty()) first = rings_.back().first + rings_.back().count;
  rings_.push_back({first, static_cast<int>(points_.size()) - first});
}

// Signed shoelace sum: (0,0), (1,0), (1,1), (0,1) sums 0 + 1 + 1 + 0 = 2, giving area 1, while the
// reverse order gives -1.
double PolygonTriangulator::ringArea(const EarClipper::Ring& r) const {
  double area = 0;
  for (int i = 0; i < r.count; ++i) {
    const Vec2d& a = coords_[r.first + i];
    const Vec2d& b = coords_[r.first + (i + 1) % r.count];
    area += a.x * b.y - b.x * a.y;
  }
  return area * 0.5;
}

// Two edges cross when each one's ends lie strictly on both sides of the
// other; edges that only touch or run along each other are accepted.
bool PolygonTriangulator::edgesCross() {
  // Edges are sorted by their left end, so each one is tested only against later edges that start
  // before its right end. Each tested pair costs one step, and an exhausted budget answers false,
  // which check tells apart by reading budget_.
  edges_.clear();
  for (const auto& r : rings_) {
    for (int i = 0; i < r.count; ++i) {
      const int a = r.first + i, b = r.first + (i + 1) % r.count;
      edges_.push_back({std::min(coords_[a].x, coords_[b].x), std::max(coords_[a].x, coords_[b].x), a, b});
    }
  }
  std::sort(edges_.begin(), edges_.end(), [](const Edge& p, const Edge& q) { return p.minX < q.minX; });
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Edge& e = edges_[i];
    const Vec2d &p1 = coords_[e.a], &p2 = coords_[e.b];
    const double eMinY = std::min(p1.y, p2.y), eMaxY = std::max(p1.y, p2.y);
    for (std::size_t j = i + 1; j < edges_.size() && edges_[j].minX <= e.maxX; ++j) {
      if (--budget_ < 0) return false;
      const Edge& f = edges_[j];
      const Vec2d &q1 = coords_[f.a], &q2 = coords_[f.b];
      if (std::max(q1.y, q2.y) < eMinY || std::min(q1.y, q2.y) > eMaxY) continue;
      const int o1 = sign(cross(p1, p2, q1)), o2 = sign(cross(p1, p2, q2));
      const int o3 = sign(cross(q1, q2, p1)), o4 = sign(cross(q1, q2, p2));
      // (0,0)-(2,2) against (0,2)-(2,0): both products are negative, so the edges cross. A shared
      // end or a collinear overlap makes a sign 0 and passes.
      if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    }
  }
  return false;
}

// The whole ring's cost is charged up front. A point on any edge, ends included, returns 0 at
// once. Otherwise a ray towards +x is cast, and the half-open y test counts a vertex at p's height
// once and never divides by zero. For (0.5, 0.5) in the unit square, only the edge at x = 1 is
// crossed, so the point is inside.
int PolygonTriangulator::classify(const Vec2d& p, const EarClipper::Ring& r) {
  bool inside = false;
  budget_ -= r.count;
  for (int i = 0; i < r.count; ++i) {
    const Vec2d& a = coords_[r.first + i];
    const Vec2d& b = coords_[r.first + (i + 1) % r.count];
    if (cross(a, b, p) == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
        p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)) {
      return 0;
    }
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside ? 1 : -1;
}

// With no crossing edges, a hole lies inside the outline when none of its
// points is outside it, and two holes keep apart when none of the points of
// one is inside the other.
bool PolygonTriangulator::holesMisplaced() {
  auto box = [this](const EarClipper::Ring& r) {
    Box b{coords_[r.first].x, coords_[r.first].y, coords_[r.first].x, coords_[r.first].y};
    for (int i = 1; i < r.count; ++i) {
      const Vec2d& p = coords_[r.first + i];
      b = {std::min(b.minX, p.x), std::min(b.minY, p.y), std::max(b.maxX, p.x), std::max(b.maxY, p.y)};
    }
    return b;
  };
  // A hole point on the outline's border classifies as 0, not outside, so a hole may touch the
  // outline.
  for (std::size_t h = 1; h < rings_.size(); ++h) {
    const auto& hole = rings_[h];
    for (int i = 0; i < hole.count; ++i) {
      if (classify(coords_[hole.first + i], rings_[0]) < 0) return true;
      if (budget_ < 0) return true;
    }
  }
  boxes_.clear();
  for (const auto& r : rings_) boxes_.push_back(box(r));
  // Every ordered pair of distinct holes is tried, and boxes that do not overlap skip the point
  // tests. Points on another hole's border are not inside, so holes may touch.
  for (std::size_t h = 1; h < rings_.size(); ++h) {
    const Box& bh = boxes_[h];
    for (std::size_t k = 1; k < rings_.size(); ++k) {
      if (k == h || --budget_ < 0) continue;
      const Box& bk = boxes_[k];
      if (bk.maxX < bh.minX || bk.minX > bh.maxX || bk.maxY < bh.minY || bk.minY > bh.maxY) continue;
      for (int i = 0; i < rings_[k].count; ++i) {
        if (classify(coords_[rings_[k].first + i], rings_[h]) > 0) return true;
      }
    }
  }
  return false;
}

PolygonTriangulator::Status PolygonTriangulator::check() {
  if (overflow_) return Status::TooManyPoints;
  for (const auto& p : points_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Status::NonFinite;
  }
  // closed is the index just past the last ring, so points pushed after the last addEdge leave it
  // short of points_.size().
  const int closed = rings_.empty() ? 0 : rings_.back().first + rings_.back().count;
  if (closed != static_cast<int>(points_.size())) return Status::OpenContour;
  if (rings_.empty()) return Status::TooFewPoints;
  for (const auto& r : rings_) {
    if (r.count < 3) return Status::TooFewPoints;
  }
  // edgesCross also answers false when the budget runs out, so budget_ is tested again before the
  // holes.
  if (edgesCross()) return budget_ < 0 ? Status::TooComplex : Status::Crossing;
  if (budget_ < 0) return Status::TooComplex;
  if (holesMisplaced()) return budget_ < 0 ? Status::TooComplex : Status::HoleOutside;
  return Status::Ok;
}

PolygonTriangulator::Status PolygonTriangulator::triangulate() {
  std::int64_t budget = defaultBudget;
  return triangulate(budget);
}

PolygonTriangulator::Status PolygonTriangulator::triangulate(std::int64_t& budget) {
  // A negative budget counts as 0, and the remainder is written back clamped: 100 in with 130
  // spent leaves 0, not -30. Clearing on failure keeps triangles() empty unless the status is Ok.
  budget_ = std::max<std::int64_t>(budget, 0);
  const Status status = run();
  budget = std::max<std::int64_t>(budget_, 0);
  if (status != Status::Ok) triangles_.clear();
  return status;
}

PolygonTriangulator::Status PolygonTriangulator::run() {
  triangles_.clear();
  if (budget_ <= 0) return Status::TooComplex;
  Status status = check();
  if (status != Status::Ok) return status;

  // The clipper's own crossing report comes first. After that, an exhausted budget or the clipper
  // giving up means TooComplex, and anything else means Failed.
  if (!clipper_.run(rings_, triangles_)) {
    if (clipper_.crossed()) return Status::Crossing;
    return budget_ < 0 || clipper_.gaveUp() ? Status::TooComplex : Status::Failed;
  }

  // The triangles must cover the outline less the holes: compare areas.
  double expected = std::fabs(ringArea(rings_[0]));
  for (std::size_t h = 1; h < rings_.size(); ++h) expected -= std::fabs(ringArea(rings_[h]));
  double covered = 0;
  // Each triangle adds with the sign cross gives it, so a triangle wound against the others
  // subtracts.
  for (const auto& t : triangles_) covered += 0.5 * cross(coords_[t[0]], coords_[t[1]], coords_[t[2]]);
  double minX = coords_[0].x, maxX = minX, minY = coords_[0].y, maxY = minY;
  for (const auto& p : coords_) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The tolerance scales with the bounding box: a 1000 x 500 box allows 0.05. coords_[0] exists
  // here because check required a ring of three points.
  const double tolerance = 1e-7 * (maxX - minX) * (maxY - minY);
  if (std::fabs(covered - expected) > tolerance) return Status::Failed;
  return Status::Ok;
}

const char* PolygonTriangulator::describe(Status status) {
  switch (status) {
    case Status::Ok: return "ok";
    case Status::TooManyPoints: return "too many points";
    case Status::NonFinite: return "a point is not finite";
    case Status::OpenContour: return "a contour is not closed";
    case Status::TooFewPoints: return "a contour has fewer than 3 points";
    case Status::Crossing: return "edges cross";
    case Status::HoleOutside: return "a hole lies outside the outline or inside another hole";
    case Status::TooComplex: return "too complex";
    case Status::Failed: return "no triangulation found";
  }
  return "unknown";
}

}  // namespace triangulation
