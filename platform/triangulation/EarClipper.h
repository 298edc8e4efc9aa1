#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace triangulation {

struct Vec2d {
  double x = 0;
  double y = 0;
};

// Ear clipping of one polygon with holes, the holes joined to the outline by
// bridges first. Works on rings of a shared point array and emits triangles
// whose corners are indices into that array. The input is assumed checked by
// the caller (finite points, no crossing edges, holes inside the outline);
// touching rings, repeated points and collinear runs are handled.
class EarClipper {
 public:
  // A ring is the range [first, first + count) of the point array; either
  // winding is accepted.
  struct Ring {
    int first = 0;
    int count = 0;
  };

  // `budget` counts elementary steps left; the clipper gives up when it runs
  // out, which keeps the work on any input bounded.
  EarClipper(const std::vector<Vec2d>& points, std::int64_t& budget);

  // Sizes the scratch storage for `maxPoints` points in at most `maxRings`
  // rings, so that a run allocates nothing further.
  void reserve(std::size_t maxPoints, std::size_t maxRings);

  // Rings: the outline first, then the holes. Appends triangles, each turning
  // counter-clockwise in a y-up frame (positive area). False when it gave up;
  // `out` may then hold a partial result.
  bool run(const std::vector<Ring>& rings, std::vector<std::array<int, 3>>& out);

 private:
  struct Node {
    int point = 0;
    int prev = -1;
    int next = -1;
    bool removed = false;
    bool pinch = false;  // another live node sits on the same spot
  };

  const Vec2d& at(int node) const { return points_[nodes_[node].point]; }
  bool spend(std::int64_t steps);
  int buildRing(const Ring& ring, bool positive);
  int newNode(int point);
  void unlink(int node);
  bool bridgeHole(int outer, int hole);
  int findBridge(int outer, int m);
  int pickTwin(int outer, int p, const Vec2d& toward);
  bool locallyInside(int node, const Vec2d& toward) const;
  void splitAt(int p, int m);
  void markBlockers(int start);
  void compactBlockers();
  bool isEar(int a, int b, int c, bool relaxed) const;
  bool entersWedge(int p, const Vec2d& v, const Vec2d& e1, const Vec2d& e2) const;
  bool clip(int start, std::vector<std::array<int, 3>>& out);

  const std::vector<Vec2d>& points_;
  std::int64_t& budget_;
  std::vector<Node> nodes_;
  std::vector<int> blockers_;
  std::vector<std::pair<double, int>> holeOrder_;
  std::vector<int> sortScratch_;
};

}  // namespace triangulation
