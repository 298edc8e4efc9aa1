#include "platform/triangulation/EarClipper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace triangulation {

namespace {

double crossDir(const Vec2d& d1, const Vec2d& d2) { return d1.x * d2.y - d1.y * d2.x; }

// Inside or on the border of triangle (a, b, c) of either winding.
bool inTriangleClosed(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& p) {
  const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

EarClipper::EarClipper(const std::vector<Vec2d>& points, std::int64_t& budget)
    : points_(points), budget_(budget) {}

void EarClipper::reserve(std::size_t maxPoints, std::size_t maxRings) {
  const std::size_t nodes = maxNodes(maxPoints, maxRings);
  nodes_.reserve(nodes);
  blockers_.reserve(nodes);
  holeOrder_.reserve(maxRings);
  sortScratch_.reserve(nodes);
  pending_.reserve(2 * nodes);
  walls_.reserve(nodes);
  inserts_.reserve(maxPoints);
  starts_.reserve(maxRings + 1);
  joined_.reserve(nodes);
  cellStart_.reserve(kMaxGrid * kMaxGrid + 1);
  cellItems_.reserve(nodes);
}

bool EarClipper::spend(std::int64_t steps) {
  budget_ -= steps;
  return budget_ >= 0;
}

int EarClipper::newNode(int point) {
  Node n;
  n.point = point;
  nodes_.push_back(n);
  return static_cast<int>(nodes_.size()) - 1;
}

void EarClipper::unlink(int node) {
  Node& n = nodes_[node];
  nodes_[n.prev].next = n.next;
  nodes_[n.next].prev = n.prev;
  n.removed = true;
}

// Links the ring's points into a circular list turning the requested way,
// dropping repeats of the same spot. Returns one node of it, or -1 when fewer
// than three distinct points remain, or for a hole without area. (An
// outline without area may still be lobes crossing at a point: the pinch
// check must see it.)
int EarClipper::buildRing(const Ring& ring, bool positive) {
  if (ring.count < 3) return -1;
  double area = 0;
  for (int i = 0; i < ring.count; ++i) {
    const Vec2d& a = points_[ring.first + i];
    const Vec2d& b = points_[ring.first + (i + 1) % ring.count];
    area += a.x * b.y - b.x * a.y;
  }
  if (area == 0 && !positive) return -1;
  const bool forward = (area > 0) == positive;
  int first = -1, last = -1, count = 0;
  for (int k = 0; k < ring.count; ++k) {
    const int point = ring.first + (forward ? k : ring.count - 1 - k);
    if (last >= 0 && same(at(last), points_[point])) continue;
    const int node = newNode(point);
    if (first < 0) {
      first = node;
    } else {
      nodes_[last].next = node;
      nodes_[node].prev = last;
    }
    last = node;
    ++count;
  }
  if (count > 1 && same(at(last), at(first))) {
    const int before = nodes_[last].prev;
    nodes_[last].removed = true;
    last = before;
    --count;
  }
  nodes_[last].next = first;
  nodes_[first].prev = last;
  if (count < 3) {
    for (int n = first, k = 0; k < count; ++k, n = nodes_[n].next) nodes_[n].removed = true;
    return -1;
  }
  return first;
}

// Whether the direction from `node` towards `toward` lies inside the
// polygon's corner at that node (borders included).
bool EarClipper::locallyInside(int node, const Vec2d& toward) const {
  const Vec2d& v = at(node);
  const Vec2d out = minus(at(nodes_[node].next), v);
  const Vec2d in = minus(at(nodes_[node].prev), v);
  const Vec2d d = minus(toward, v);
  if (crossDir(out, in) >= 0) return crossDir(out, d) >= 0 && crossDir(d, in) >= 0;
  return !(crossDir(in, d) > 0 && crossDir(d, out) > 0);
}

// Of all joined nodes on the spot of `p`, one whose corner opens towards
// `toward`; a bridge attached there stays inside the polygon.
int EarClipper::pickTwin(int p, const Vec2d& toward) {
  if (locallyInside(p, toward)) return p;
  const Vec2d spot = at(p);
  for (int n : joined_) {
    if (!spend(1)) return p;
    if (n != p && !nodes_[n].removed && same(at(n), spot) && locallyInside(n, toward)) return n;
  }
  return p;
}

// A joined node (of an outline or of a hole already bridged) that the hole's
// node `m` (the hole's rightmost point) can see: a joined node on the same
// spot, else cast a ray towards +x, take the first edge hit, then the visible
// vertex of smallest angle to the ray near that hit.
int EarClipper::findBridge(int m) {
  const Vec2d M = at(m);
  double bestX = std::numeric_limits<double>::infinity();
  int hit = -1;
  bool onEdge = false;
  for (int n : joined_) {
    if (!spend(1)) return -1;
    if (nodes_[n].removed) continue;
    const Vec2d& a = at(n);
    if (same(a, M)) return pickTwin(n, at(nodes_[m].next));
    const Vec2d& b = at(nodes_[n].next);
    // The ray leaves the inside through edges running up (inside on their left).
    if (a.y < b.y && a.y <= M.y && M.y <= b.y) {
      const double side = cross(a, b, M);
      if (side >= 0) {
        double x = side == 0 ? M.x : a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
        x = std::max(x, M.x);
        if (x < bestX) {
          bestX = x;
          hit = n;
          onEdge = side == 0;
        }
      }
    }
  }
  if (hit < 0) return -1;

  const int hitNext = nodes_[hit].next;
  if (onEdge) return pickTwin(hitNext, M);
  const Vec2d I{bestX, M.y};
  int p;
  if (same(I, at(hit))) {
    p = hit;
  } else if (same(I, at(hitNext))) {
    p = hitNext;
  } else {
    p = at(hit).x >= at(hitNext).x ? hit : hitNext;
  }
  const Vec2d P = at(p);
  if (!same(I, P)) {
    // Vertices inside (M, I, P) may hide P; the one nearest the ray in angle
    // cannot be hidden.
    double bestTan = std::numeric_limits<double>::infinity(), bestDx = 0;
    int best = -1;
    for (int n : joined_) {
      if (!spend(1)) return -1;
      if (nodes_[n].removed) continue;
      const Vec2d& q = at(n);
      if (q.x > M.x && !same(q, P) && inTriangleClosed(M, I, P, q)) {
        const double dx = q.x - M.x;
        const double tan = std::fabs(q.y - M.y) / dx;
        if (tan < bestTan || (tan == bestTan && dx < bestDx)) {
          bestTan = tan;
          bestDx = dx;
          best = n;
        }
      }
    }
    if (best >= 0) p = best;
  }
  return pickTwin(p, M);
}

// Joins the hole through m into the ring at p: p -> m -> ...hole... -> m' -> p' -> (p's old next).
void EarClipper::splitAt(int p, int m) {
  const int p2 = newNode(nodes_[p].point);
  const int m2 = newNode(nodes_[m].point);
  join(p2);
  join(m2);
  const int pNext = nodes_[p].next;
  const int mPrev = nodes_[m].prev;
  nodes_[p].next = m;
  nodes_[m].prev = p;
  nodes_[p2].next = pNext;
  nodes_[pNext].prev = p2;
  nodes_[m2].next = p2;
  nodes_[p2].prev = m2;
  nodes_[mPrev].next = m2;
  nodes_[m2].prev = mPrev;
}

bool EarClipper::bridgeHole(int hole) {
  const int p = findBridge(hole);
  if (p < 0) return false;
  int n = hole;
  do {
    join(n);
    n = nodes_[n].next;
  } while (n != hole);
  splitAt(p, hole);
  return true;
}

// Ears are blocked only by nodes that are reflex, straight or shared with
// another node; a convex node never turns reflex as ears are cut.
void EarClipper::markBlockers() {
  sortScratch_.clear();
  for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
    if (!nodes_[n].removed) sortScratch_.push_back(n);
  }
  spend(static_cast<std::int64_t>(sortScratch_.size()) * 16);
  std::sort(sortScratch_.begin(), sortScratch_.end(), [this](int a, int b) {
    const Vec2d &pa = at(a), &pb = at(b);
    return pa.x < pb.x || (pa.x == pb.x && pa.y < pb.y);
  });
  for (std::size_t i = 1; i < sortScratch_.size(); ++i) {
    if (same(at(sortScratch_[i]), at(sortScratch_[i - 1]))) {
      nodes_[sortScratch_[i]].pinch = true;
      nodes_[sortScratch_[i - 1]].pinch = true;
    }
  }
  blockers_.clear();
  for (int node : sortScratch_) {
    const Node& v = nodes_[node];
    if (v.pinch || cross(at(v.prev), at(node), at(v.next)) <= 0) blockers_.push_back(node);
  }
}

// Buckets the blockers in a square grid over their bounding box, so that an
// ear test looks only at the cells its triangle covers.
void EarClipper::buildGrid() {
  const int count = static_cast<int>(blockers_.size());
  gridN_ = 0;
  if (count == 0) return;
  double minX = at(blockers_[0]).x, maxX = minX, minY = at(blockers_[0]).y, maxY = minY;
  for (int node : blockers_) {
    const Vec2d& p = at(node);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  gridN_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(count))), 1, kMaxGrid);
  gridX0_ = minX;
  gridY0_ = minY;
  cellW_ = maxX > minX ? (maxX - minX) / gridN_ : 1;
  cellH_ = maxY > minY ? (maxY - minY) / gridN_ : 1;
  cellStart_.assign(static_cast<std::size_t>(gridN_) * gridN_ + 1, 0);
  for (int node : blockers_) ++cellStart_[cellOf(at(node)) + 1];
  for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  cellItems_.resize(blockers_.size());
  sortScratch_.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (int node : blockers_) cellItems_[sortScratch_[cellOf(at(node))]++] = node;
}

int EarClipper::cellColumn(double x) const {
  const double t = (x - gridX0_) / cellW_;
  if (!(t >= 0)) return 0;
  return t >= gridN_ - 1 ? gridN_ - 1 : static_cast<int>(t);
}

int EarClipper::cellRow(double y) const {
  const double t = (y - gridY0_) / cellH_;
  if (!(t >= 0)) return 0;
  return t >= gridN_ - 1 ? gridN_ - 1 : static_cast<int>(t);
}

int EarClipper::cellOf(const Vec2d& p) const { return cellRow(p.y) * gridN_ + cellColumn(p.x); }

// Whether a node on the corner spot `v` sends an edge strictly into the
// triangle's corner between directions e1 and e2 (counter-clockwise).
bool EarClipper::entersWedge(int p, const Vec2d& v, const Vec2d& e1, const Vec2d& e2) const {
  const Vec2d d1 = minus(e1, v), d2 = minus(e2, v);
  for (int q : {nodes_[p].prev, nodes_[p].next}) {
    const Vec2d d = minus(at(q), v);
    if (d.x == 0 && d.y == 0) continue;
    if (crossDir(d1, d) > 0 && crossDir(d, d2) > 0) return true;
  }
  return false;
}

// (a, b, c) turns left; no blocker may lie inside it, and none on its
// border or corners may send an edge into it.
bool EarClipper::isEar(int a, int b, int c) {
  if (gridN_ == 0) return true;
  const Vec2d &A = at(a), &B = at(b), &C = at(c);
  const double minX = std::min({A.x, B.x, C.x}), maxX = std::max({A.x, B.x, C.x});
  const double minY = std::min({A.y, B.y, C.y}), maxY = std::max({A.y, B.y, C.y});
  const int c0 = cellColumn(minX), c1 = cellColumn(maxX), r0 = cellRow(minY), r1 = cellRow(maxY);
  for (int row = r0; row <= r1; ++row) {
    for (int col = c0; col <= c1; ++col) {
      const int cell = row * gridN_ + col;
      spend(1 + cellStart_[cell + 1] - cellStart_[cell]);
      for (int item = cellStart_[cell]; item < cellStart_[cell + 1]; ++item) {
        const int p = cellItems_[item];
        const Node& np = nodes_[p];
        if (np.removed || p == a || p == b || p == c) continue;
        const Vec2d& P = at(p);
        if (P.x < minX || P.x > maxX || P.y < minY || P.y > maxY) continue;
        if (!np.pinch && cross(at(np.prev), P, at(np.next)) > 0) continue;
        if (same(P, A)) {
          if (entersWedge(p, A, B, C)) return false;
          continue;
        }
        if (same(P, B)) {
          if (entersWedge(p, B, C, A)) return false;
          continue;
        }
        if (same(P, C)) {
          if (entersWedge(p, C, A, B)) return false;
          continue;
        }
        const double d1 = cross(A, B, P), d2 = cross(B, C, P), d3 = cross(C, A, P);
        if (d1 < 0 || d2 < 0 || d3 < 0) continue;
        if (d1 > 0 && d2 > 0 && d3 > 0) return false;
        // On a side of the triangle: it blocks when one of its edges heads
        // into the triangle.
        const Vec2d& s0 = d1 == 0 ? A : d2 == 0 ? B : C;
        const Vec2d& s1 = d1 == 0 ? B : d2 == 0 ? C : A;
        if (cross(s0, s1, at(np.prev)) > 0 || cross(s0, s1, at(np.next)) > 0) return false;
      }
    }
  }
  return true;
}

// Unlinks every node that no longer turns (a straight corner, a spike or a
// repeated point: no area is lost), starting from the pending nodes and
// following each removal to its neighbours. Returns a live node near the
// last change. Spikes left by bridges must go before any ear next to them
// is judged: the corner beside a spike looks convex but is not.
int EarClipper::settle(int& count) {
  int live = -1;
  while (!pending_.empty() && count > 2) {
    const int node = pending_.back();
    pending_.pop_back();
    if (nodes_[node].removed) continue;
    live = node;
    const int a = nodes_[node].prev, c = nodes_[node].next;
    if (cross(at(a), at(node), at(c)) != 0) continue;
    unlink(node);
    --count;
    pending_.push_back(a);
    pending_.push_back(c);
    live = c;
  }
  pending_.clear();
  if (live >= 0 && nodes_[live].removed) live = -1;
  return live;
}

bool EarClipper::clip(int start, std::vector<std::array<int, 3>>& out) {
  int count = 0;
  int n = start;
  pending_.clear();
  do {
    ++count;
    pending_.push_back(n);
    n = nodes_[n].next;
  } while (n != start);
  spend(count);
  int ear = settle(count);
  if (count <= 2 || ear < 0) return true;

  int stop = ear;
  while (count > 2) {
    if (!spend(1) || budget_ < 0) return false;
    const int a = nodes_[ear].prev, c = nodes_[ear].next;
    const double turn = cross(at(a), at(ear), at(c));
    if (turn == 0) {
      pending_.push_back(ear);
      ear = stop = settle(count);
      if (ear < 0) return true;
      continue;
    }
    if (turn > 0 && isEar(a, ear, c)) {
      out.push_back({nodes_[a].point, nodes_[ear].point, nodes_[c].point});
      unlink(ear);
      --count;
      pending_.push_back(a);
      pending_.push_back(c);
      const int live = settle(count);
      if (count <= 2 || live < 0) return true;
      ear = stop = nodes_[live].next;
      continue;
    }
    ear = c;
    if (ear == stop) return false;  // a full turn without an ear
  }
  return true;
}

// One node of every ring of live nodes. False (rather than walking forever)
// if the links do not form closed rings of live nodes.
bool EarClipper::collectRings(std::vector<int>& starts) {
  starts.clear();
  const int total = static_cast<int>(nodes_.size());
  for (int n = 0; n < total; ++n) nodes_[n].seen = false;
  for (int n = 0; n < total; ++n) {
    if (nodes_[n].removed || nodes_[n].seen) continue;
    int k = n, steps = 0;
    do {
      if (nodes_[k].removed || nodes_[k].seen || ++steps > total) return false;
      nodes_[k].seen = true;
      k = nodes_[k].next;
    } while (k != n);
    starts.push_back(n);
  }
  return true;
}

void EarClipper::join(int node) {
  joined_.push_back(node);
}

bool EarClipper::run(const std::vector<Ring>& rings, std::vector<std::array<int, 3>>& out) {
  nodes_.clear();
  joined_.clear();
  crossed_ = false;
  gaveUp_ = false;
  blockers_.clear();
  if (rings.empty()) return true;
  if (buildRing(rings[0], true) < 0) return true;  // under three points: nothing to fill
  for (std::size_t r = 1; r < rings.size(); ++r) buildRing(rings[r], false);

  // Walls between the contours go first; what is left are outlines (turning
  // left) and holes (turning right), possibly regrouped.
  if (!splitWalls()) {
    gaveUp_ = true;
    return false;
  }
  cancelWalls();
  dropSpikes();
  cancelWalls();
  dropSpikes();
  if (!resolvePinches()) {
    crossed_ = true;
    return false;
  }
  if (!collectRings(starts_)) return false;
  holeOrder_.clear();
  for (int start : starts_) {
    double area = 0;
    int n = start;
    do {
      const Vec2d &a = at(n), &b = at(nodes_[n].next);
      area += a.x * b.y - b.x * a.y;
      n = nodes_[n].next;
    } while (n != start);
    if (area > 0) {
      n = start;
      do {
        join(n);
        n = nodes_[n].next;
      } while (n != start);
    } else if (area < 0) {
      // The hole's rightmost point (lowest of equals) starts its bridge.
      int best = start;
      n = nodes_[start].next;
      while (n != start) {
        const Vec2d &p = at(n), &q = at(best);
        if (p.x > q.x || (p.x == q.x && p.y < q.y)) best = n;
        n = nodes_[n].next;
      }
      holeOrder_.push_back({at(best).x, best});
    } else {
      n = start;
      do {
        nodes_[n].removed = true;
        n = nodes_[n].next;
      } while (n != start);
    }
  }
  // Rightmost holes first: a ray towards +x then meets only outlines and
  // holes already joined to them.
  std::sort(holeOrder_.begin(), holeOrder_.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& entry : holeOrder_) {
    if (!bridgeHole(entry.second)) return false;
  }
  markBlockers();
  buildGrid();
  if (budget_ < 0) return false;
  if (!collectRings(starts_)) return false;
  for (int start : starts_) {
    if (!clip(start, out)) {
      gaveUp_ = budget_ < 0;
      return false;
    }
  }
  return true;
}

}  // namespace triangulation
