#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace triangulation {

struct Vec2d {
  double x = 0;
  double y = 0;
};

// Twice the signed area of (o, a, b): positive when o -> a -> b turns left
// (counter-clockwise in a y-up frame).
inline double cross(const Vec2d& o, const Vec2d& a, const Vec2d& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline Vec2d minus(const Vec2d& a, const Vec2d& b) { return {a.x - b.x, a.y - b.y}; }

inline bool same(const Vec2d& a, const Vec2d& b) { return a.x == b.x && a.y == b.y; }

// Ear clipping of one polygon with holes. Works on rings of a shared point
// array and emits triangles whose corners are indices into that array. The
// input is assumed checked by the caller (finite points, no crossing edges,
// holes inside the outline). Before clipping, contours that touch are made
// to meet at shared nodes, stretches where they run along each other
// (walls) are cut out, and the passes through each shared spot are re-paired
// so that no two corners there overlap; the holes left are then joined to
// the outlines by bridges. Repeated points and collinear runs are handled.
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
  // counter-clockwise in a y-up frame (positive area). False when it gave up
  // or found contours crossing at a shared point (crossed() tells); `out`
  // may then hold a partial result.
  bool run(const std::vector<Ring>& rings, std::vector<std::array<int, 3>>& out);
  bool crossed() const { return crossed_; }
  // The last run gave up: its budget ran out, or the contours run along
  // each other so often that splitting them would more than double the
  // nodes (no outline of touching contours needs that).
  bool gaveUp() const { return gaveUp_; }

  // Most nodes a run over `points` points in `rings` rings creates: the
  // points, one split per point where contours run along each other, and two
  // nodes per bridged hole.
  static std::size_t maxNodes(std::size_t points, std::size_t rings) { return 2 * points + 2 * rings; }

 private:
  struct Node {
    int point = 0;
    int prev = -1;
    int next = -1;
    bool removed = false;
    bool pinch = false;  // another live node sits on the same spot
    bool seen = false;
  };
  struct Wall {
    double lx, ly, hx, hy;  // bounds, or the lower and higher end
    int node;               // start of the edge
    bool forward;           // runs from the lower end to the higher
  };
  struct Spoke {
    Vec2d dir;     // from the spot towards the other end
    int node;      // the node at the spot
    int other;     // the node at the other end
    bool leaving;  // the edge leaves the spot
  };
  struct Insert {
    int edge;
    double t;
    int point;
  };

  const Vec2d& at(int node) const { return points_[nodes_[node].point]; }
  bool spend(std::int64_t steps);
  int buildRing(const Ring& ring, bool positive);
  int newNode(int point);
  void unlink(int node);
  void join(int node);
  bool bridgeHole(int hole);
  int findBridge(int m);
  int pickTwin(int p, const Vec2d& toward);
  bool locallyInside(int node, const Vec2d& toward) const;
  void splitAt(int p, int m);
  bool splitWalls();
  bool collectRings(std::vector<int>& starts);
  void cancelWalls();
  bool cancelWallPairs();
  void dropSpikes();
  bool resolvePinches();
  bool resolveSpot(std::size_t first, std::size_t last);
  void markBlockers();
  void buildGrid();
  int cellColumn(double x) const;
  int cellRow(double y) const;
  int cellOf(const Vec2d& p) const;
  bool isEar(int a, int b, int c);
  bool entersWedge(int p, const Vec2d& v, const Vec2d& e1, const Vec2d& e2) const;
  int settle(int& count);
  bool clip(int start, std::vector<std::array<int, 3>>& out);

  const std::vector<Vec2d>& points_;
  std::int64_t& budget_;
  std::vector<Node> nodes_;
  std::vector<int> blockers_;
  // Grid of blockers: gridN_ by gridN_ cells, the items of cell k at
  // cellItems_[cellStart_[k] .. cellStart_[k + 1]).
  static constexpr int kMaxGrid = 128;
  int gridN_ = 0;
  double gridX0_ = 0, gridY0_ = 0, cellW_ = 1, cellH_ = 1;
  std::vector<int> cellStart_;
  std::vector<int> cellItems_;
  std::vector<std::pair<double, int>> holeOrder_;
  std::vector<int> sortScratch_;
  std::vector<int> pending_;
  std::vector<Wall> walls_;
  std::vector<Insert> inserts_;
  std::vector<int> starts_;
  std::vector<Spoke> spokes_;
  bool crossed_ = false;
  bool gaveUp_ = false;
  std::vector<int> joined_;  // nodes of outlines and of holes bridged to them
};

}  // namespace triangulation
