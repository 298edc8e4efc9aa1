// Walls: stretches where the ring runs along itself in both directions, as
// when two holes share a side or a hole lies against the outline. Such a
// zero-width stretch confuses the ear test (the corners at its ends look
// convex from both sides), so it is removed first: both runs are cut out and
// the ring is rejoined, which splits it into two rings (or joins two).
#include <algorithm>
#include <cmath>

#include "platform/triangulation/EarClipper.h"

namespace triangulation {

namespace {

bool before(const Vec2d& a, const Vec2d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// Position of p along a -> b (p on that line), 0 at a and 1 at b.
double along(const Vec2d& a, const Vec2d& b, const Vec2d& p) {
  if (std::fabs(b.x - a.x) >= std::fabs(b.y - a.y)) return (p.x - a.x) / (b.x - a.x);
  return (p.y - a.y) / (b.y - a.y);
}

}  // namespace

// Every edge is split at the ends of other edges lying inside it, so that
// contours meet only at shared nodes and every wall is made of exactly
// opposite edge pairs. Contours that touch need at most one split per node;
// a tangle of edges piled along one line (only damaged input has those)
// would need a split for every pair of them, so past one split per node the
// run gives up: false. Running out of budget also gives false.
bool EarClipper::splitWalls() {
  walls_.clear();
  for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
    if (nodes_[n].removed) continue;
    const Vec2d &a = at(n), &b = at(nodes_[n].next);
    walls_.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), n, false});
  }
  std::sort(walls_.begin(), walls_.end(), [](const Wall& p, const Wall& q) { return p.lx < q.lx; });

  inserts_.clear();
  const std::size_t maxInserts = walls_.size();
  for (std::size_t i = 0; i < walls_.size(); ++i) {
    const int e = walls_[i].node;
    for (std::size_t j = i + 1; j < walls_.size() && walls_[j].lx <= walls_[i].hx; ++j) {
      if (!spend(1)) return false;
      if (inserts_.size() > maxInserts) return false;
      if (walls_[j].ly > walls_[i].hy || walls_[j].hy < walls_[i].ly) continue;
      const int f = walls_[j].node;
      const int ends[4] = {e, nodes_[e].next, f, nodes_[f].next};
      const Vec2d &a = at(ends[0]), &b = at(ends[1]), &c = at(ends[2]), &d = at(ends[3]);
      // An end of one edge lying inside the other: a T-junction or the end
      // of a shared stretch.
      if (!same(a, b)) {
        for (int k = 2; k < 4; ++k) {
          if (cross(a, b, at(ends[k])) != 0) continue;
          const double t = along(a, b, at(ends[k]));
          if (t > 0 && t < 1) inserts_.push_back({e, t, nodes_[ends[k]].point});
        }
      }
      if (!same(c, d)) {
        for (int k = 0; k < 2; ++k) {
          if (cross(c, d, at(ends[k])) != 0) continue;
          const double t = along(c, d, at(ends[k]));
          if (t > 0 && t < 1) inserts_.push_back({f, t, nodes_[ends[k]].point});
        }
      }
    }
  }
  if (inserts_.size() > maxInserts) return false;
  if (!spend(static_cast<std::int64_t>(inserts_.size()) * 16)) return false;
  std::sort(inserts_.begin(), inserts_.end(), [](const Insert& p, const Insert& q) {
    return p.edge < q.edge || (p.edge == q.edge && p.t < q.t);
  });
  int edge = -1, after = -1;
  double lastT = -1;
  for (const Insert& in : inserts_) {
    if (in.edge != edge) {
      edge = after = in.edge;
      lastT = -1;
    }
    if (in.t == lastT) continue;
    lastT = in.t;
    // In order along the edge: each new node follows the one before.
    const int node = newNode(in.point);
    const int next = nodes_[after].next;
    nodes_[after].next = node;
    nodes_[node].prev = after;
    nodes_[node].next = next;
    nodes_[next].prev = node;
    after = node;
  }
  return true;
}

// Cuts out every pair of exactly opposite edges u -> v and v' -> u' and
// rejoins u -> (after u') and v' -> (after v). A rejoined edge may meet its
// own opposite, so this repeats until no pair is left; each cut removes two
// nodes, so it ends.
void EarClipper::cancelWalls() {
  while (cancelWallPairs() && budget_ >= 0) {
  }
}

bool EarClipper::cancelWallPairs() {
  bool cut = false;
  walls_.clear();
  for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
    if (nodes_[n].removed) continue;
    const Vec2d &a = at(n), &b = at(nodes_[n].next);
    if (same(a, b)) continue;
    const bool forward = before(a, b);
    const Vec2d& lo = forward ? a : b;
    const Vec2d& hi = forward ? b : a;
    walls_.push_back({lo.x, lo.y, hi.x, hi.y, n, forward});
  }
  spend(static_cast<std::int64_t>(walls_.size()) * 16);
  std::sort(walls_.begin(), walls_.end(), [](const Wall& p, const Wall& q) {
    if (p.lx != q.lx) return p.lx < q.lx;
    if (p.ly != q.ly) return p.ly < q.ly;
    if (p.hx != q.hx) return p.hx < q.hx;
    if (p.hy != q.hy) return p.hy < q.hy;
    return p.forward < q.forward;
  });
  std::size_t i = 0;
  while (i < walls_.size()) {
    std::size_t j = i;
    while (j < walls_.size() && walls_[j].lx == walls_[i].lx && walls_[j].ly == walls_[i].ly &&
           walls_[j].hx == walls_[i].hx && walls_[j].hy == walls_[i].hy) {
      ++j;
    }
    // [i, firstForward) run backwards, [firstForward, j) forwards.
    std::size_t firstForward = i;
    while (firstForward < j && !walls_[firstForward].forward) ++firstForward;
    for (std::size_t k = 0; i + k < firstForward && firstForward + k < j; ++k) {
      const int u = walls_[firstForward + k].node, vp = walls_[i + k].node;
      if (nodes_[u].removed || nodes_[vp].removed) continue;
      const int v = nodes_[u].next, up = nodes_[vp].next;
      if (v == vp || up == u) continue;  // a spike: left to settle
      const int s = nodes_[up].next, q = nodes_[v].next;
      nodes_[u].next = s;
      nodes_[s].prev = u;
      nodes_[vp].next = q;
      nodes_[q].prev = vp;
      nodes_[v].removed = true;
      nodes_[up].removed = true;
      cut = true;
    }
    i = j;
  }
  return cut;
}

// Drops repeated points and the tips of spikes (a node whose neighbours both
// lie the same way from it on one line); each removal may leave a new spike.
// Straight-through nodes stay: they may be where another contour touches.
void EarClipper::dropSpikes() {
  pending_.clear();
  for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
    if (!nodes_[n].removed) pending_.push_back(n);
  }
  while (!pending_.empty()) {
    const int n = pending_.back();
    pending_.pop_back();
    if (nodes_[n].removed) continue;
    const int a = nodes_[n].prev, c = nodes_[n].next;
    if (a == n || a == c) continue;  // a ring too small to matter; it has no area
    const Vec2d &pa = at(a), &pn = at(n), &pc = at(c);
    const bool repeat = same(pa, pn);
    const bool spike = cross(pa, pn, pc) == 0 && (pa.x - pn.x) * (pc.x - pn.x) + (pa.y - pn.y) * (pc.y - pn.y) > 0;
    if (!repeat && !spike) continue;
    unlink(n);
    pending_.push_back(a);
    pending_.push_back(c);
  }
}

// Where the contours pass one spot several times (touching holes, a hole
// touching the outline, an outline touching itself), the passes are
// re-paired so that the corners at that spot do not overlap: around the spot
// every corner runs from a leaving edge counter-clockwise to an arriving one,
// and each arriving edge is joined to the leaving edge just before it. This
// may split or join rings. False when the passes cannot be paired that way:
// the contours cross at that spot.
bool EarClipper::resolvePinches() {
  sortScratch_.clear();
  for (int n = 0; n < static_cast<int>(nodes_.size()); ++n) {
    if (!nodes_[n].removed) sortScratch_.push_back(n);
  }
  spend(static_cast<std::int64_t>(sortScratch_.size()) * 16);
  std::sort(sortScratch_.begin(), sortScratch_.end(), [this](int a, int b) { return before(at(a), at(b)); });
  std::size_t i = 0;
  while (i < sortScratch_.size()) {
    std::size_t j = i + 1;
    while (j < sortScratch_.size() && same(at(sortScratch_[j]), at(sortScratch_[i]))) ++j;
    if (j - i >= 2 && !resolveSpot(i, j)) return false;
    i = j;
  }
  return true;
}

bool EarClipper::resolveSpot(std::size_t first, std::size_t last) {
  const Vec2d x = at(sortScratch_[first]);
  spokes_.clear();
  for (std::size_t k = first; k < last; ++k) {
    const int n = sortScratch_[k];
    spokes_.push_back({minus(at(nodes_[n].next), x), n, nodes_[n].next, true});
    spokes_.push_back({minus(at(nodes_[n].prev), x), n, nodes_[n].prev, false});
  }
  // Counter-clockwise from +x; on a tie the leaving edge first.
  auto half = [](const Vec2d& d) { return d.y < 0 || (d.y == 0 && d.x < 0); };
  std::sort(spokes_.begin(), spokes_.end(), [&](const Spoke& p, const Spoke& q) {
    const bool hp = half(p.dir), hq = half(q.dir);
    if (hp != hq) return !hp;
    const double c = p.dir.x * q.dir.y - p.dir.y * q.dir.x;
    if (c != 0) return c > 0;
    return p.leaving && !q.leaving;
  });
  const std::size_t count = spokes_.size();
  std::size_t start = 0;
  while (start < count && !spokes_[start].leaving) ++start;
  for (std::size_t k = 0; k < count; k += 2) {
    if (!spokes_[(start + k) % count].leaving || spokes_[(start + k + 1) % count].leaving) return false;
  }
  for (std::size_t k = 0; k < count; k += 2) {
    const Spoke& leave = spokes_[(start + k) % count];
    const Spoke& arrive = spokes_[(start + k + 1) % count];
    nodes_[arrive.node].next = leave.other;
    nodes_[leave.other].prev = arrive.node;
  }
  return true;
}

}  // namespace triangulation
