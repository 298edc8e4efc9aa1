#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/triangulation/EarClipper.h"

namespace triangulation {

// Triangulates one polygon with holes: points are pushed contour by contour,
// each carrying two integers of the caller's choice, and every contour is
// closed with addEdge (the first contour is the outline, the others holes).
// The triangles returned use the pushed points only and cover exactly the
// outline minus the holes, or the call refuses the input. Either winding is
// accepted. Storage for `maxPoints` points is taken once at construction
// (std::bad_alloc when that fails); triangulating allocates nothing more.
// One object per polygon; any thread, no shared state.
class PolygonTriangulator {
 public:
  struct Point {
    float x = 0;
    float y = 0;
    int tagA = 0;
    int tagB = 0;
  };

  enum class Status {
    Ok,
    TooManyPoints,    // more points pushed than the capacity
    NonFinite,        // a coordinate is NaN or infinite
    OpenContour,      // points pushed after the last addEdge
    TooFewPoints,     // a contour of fewer than three points
    Crossing,         // two edges cross (within one contour or between two)
    HoleOutside,      // a hole reaches outside the outline or into another hole
    TooComplex,       // the work budget ran out
    Failed,           // no triangulation of the right area was found
  };

  explicit PolygonTriangulator(std::size_t maxPoints);

  std::size_t capacity() const { return maxPoints_; }

  // False once the capacity is exceeded; the triangulation then refuses.
  bool pushPoint(float x, float y, int tagA, int tagB);
  // Closes the points pushed since the previous call into one contour.
  void addEdge();

  // With the default work budget of one polygon.
  Status triangulate();
  // Draws the work from `budget` (elementary steps), which is left reduced
  // by what this call spent (never below 0); a call that runs out refuses
  // with TooComplex. Sharing one budget among several polygons bounds the
  // work of all of them together.
  Status triangulate(std::int64_t& budget);

  // Elementary steps one polygon may take by default: far more than any
  // sensible outline of ten thousand points needs.
  static constexpr std::int64_t defaultBudget = 150'000'000;

  // Valid after Ok: corners index points().
  const std::vector<std::array<int, 3>>& triangles() const { return triangles_; }
  const std::vector<Point>& points() const { return points_; }

  static const char* describe(Status status);

 private:
  Status run();
  Status check();
  bool edgesCross();
  bool holesMisplaced();
  // 1 inside, 0 on the border, -1 outside of ring r.
  int classify(const Vec2d& p, const EarClipper::Ring& r);
  double ringArea(const EarClipper::Ring& r) const;

  std::size_t maxPoints_;
  bool overflow_ = false;
  std::int64_t budget_ = 0;
  std::vector<Point> points_;
  std::vector<Vec2d> coords_;
  std::vector<EarClipper::Ring> rings_;
  std::vector<std::array<int, 3>> triangles_;
  struct Edge {
    double minX, maxX;
    int a, b;
  };
  std::vector<Edge> edges_;
  struct Box {
    double minX, minY, maxX, maxY;
  };
  std::vector<Box> boxes_;
  EarClipper clipper_;
};

}  // namespace triangulation
