#include "framework/graphics/MitredLine.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

// In double precision, so that segments far shorter or longer than a pixel
// (whose squared length leaves the float range) still have a unit direction.
glm::vec2 MitredLine::normal(glm::vec2 a, glm::vec2 b) const {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0) || !std::isfinite(length)) return glm::vec2(0.0f);
  const double hw = width / 2.0;
  return glm::vec2(static_cast<float>(-dy / length * hw), static_cast<float>(dx / length * hw));
}

namespace {

bool parallel(const MitredLine::Line& p, const MitredLine::Line& q) {
  return (p.vertical && q.vertical) ||
         (!p.vertical && !q.vertical && double(std::fabs(p.slope - q.slope)) < 0.0001);
}

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

MitredLine::Line MitredLine::lineThrough(glm::vec2 a, glm::vec2 b) {
  Line line;
  if (a.x == b.x) {
    line.vertical = true;
    line.intercept = a.x;
    line.slope = std::numeric_limits<float>::infinity();
  } else {
    line.slope = (b.y - a.y) / (b.x - a.x);
    line.intercept = a.y - line.slope * a.x;
  }
  return line;
}

glm::vec2 MitredLine::intersect(const Line& p, const Line& q) {
  if (p.vertical) return {p.intercept, q.slope * p.intercept + q.intercept};
  if (q.vertical) return {q.intercept, p.slope * q.intercept + p.intercept};
  const float x = (q.intercept - p.intercept) / (p.slope - q.slope);
  return {x, p.slope * x + p.intercept};
}

void MitredLine::getStripCoord(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2,
                               glm::vec2& out1, glm::vec2& out2) {
  const glm::vec2 l = normal(p0, p1);
  const glm::vec2 m = normal(p1, p2);
  if (!oneSided) {
    a1 = lineThrough(p0 - l, p1 - l);
    a2 = lineThrough(p1 - m, p2 - m);
    b1 = lineThrough(p0 + l, p1 + l);
    b2 = lineThrough(p1 + m, p2 + m);
  } else {
    a1 = lineThrough(p0, p1);
    a2 = lineThrough(p1, p2);
    b1 = lineThrough(p0 - 2.0f * l, p1 - 2.0f * l);
    b2 = lineThrough(p1 - 2.0f * m, p2 - 2.0f * m);
  }
  // Both edges of the band must meet: near a straight, steep joint one pair
  // of offset lines can round to parallel (or to one vertical and one
  // nearly so) while the other does not, and its meeting point is then 0/0.
  // Such a joint, like a joint whose mitre point leaves the float range,
  // takes the points square to the first segment.
  // A joint that runs straight on within 0.0001 radians counts as parallel
  // whatever the slopes say: for steep segments the slopes of the offset
  // lines carry rounding far above the slope test's tolerance, and the
  // nearly parallel lines would meet anywhere along the band.
  const double turn = double(l.x) * m.y - double(l.y) * m.x;
  const double ahead = double(l.x) * m.x + double(l.y) * m.y;
  const bool straight = ahead > 0 && std::fabs(turn) < 0.0001 * ahead;
  if (!straight && !parallel(a1, a2) && !parallel(b1, b2)) {
    out1 = intersect(a1, a2);
    out2 = intersect(b1, b2);
    if (finite(out1) && finite(out2)) return;
  }
  if (!oneSided) {
    out1 = p1 - l;
    out2 = p1 + l;
  } else {
    out1 = p1;
    out2 = p1 - 2.0f * l;
  }
}

int MitredLine::getVerts(const std::vector<glm::vec2>& points, std::vector<glm::vec2>& outVerts,
                         std::vector<unsigned int>& outIndices, bool closed, bool) {
  // A zero-length segment has no direction: drop repeated points so every
  // segment has a normal.
  distinct.clear();
  for (const glm::vec2& p : points) {
    if (distinct.empty() || distinct.back() != p) distinct.push_back(p);
  }
  if (closed && distinct.size() > 1 && distinct.back() == distinct.front()) distinct.pop_back();
  const size_t k = distinct.size();
  if (k < 2) return 0;
  const std::vector<glm::vec2>& p = distinct;

  pairs.clear();
  glm::vec2 first, second;
  if (closed) {
    getStripCoord(p[k - 1], p[0], p[1], first, second);
    pairs.push_back(first);
    pairs.push_back(second);
  } else {
    const glm::vec2 n = normal(p[0], p[1]);
    // n turned back by a quarter: hw along the segment, backwards.
    const glm::vec2 cap = squareCap ? glm::vec2(-n.y, n.x) : glm::vec2(0);
    pairs.push_back(p[0] - n + cap);
    pairs.push_back(p[0] + n + cap);
  }
  for (size_t i = 1; i + 1 < k; ++i) {
    getStripCoord(p[i - 1], p[i], p[i + 1], first, second);
    pairs.push_back(first);
    pairs.push_back(second);
  }
  if (closed) {
    getStripCoord(p[k - 2], p[k - 1], p[0], first, second);
    pairs.push_back(first);
    pairs.push_back(second);
    pairs.push_back(pairs[0]);
    pairs.push_back(pairs[1]);
  } else {
    const glm::vec2 n = normal(p[k - 2], p[k - 1]);
    const glm::vec2 cap = squareCap ? glm::vec2(n.y, -n.x) : glm::vec2(0);
    pairs.push_back(p[k - 1] - n + cap);
    pairs.push_back(p[k - 1] + n + cap);
  }

  const unsigned int b = static_cast<unsigned int>(outVerts.size());
  const unsigned int count = static_cast<unsigned int>(pairs.size());
  outVerts.insert(outVerts.end(), pairs.begin(), pairs.end());
  if (count > 2) {
    outIndices.reserve(outIndices.size() + 3 * (count - 2));
    for (unsigned int j = 0; j + 4 <= count; j += 2) {
      outIndices.insert(outIndices.end(),
                        {b + j, b + j + 2, b + j + 3, b + j + 3, b + j + 1, b + j});
    }
  }
  return int(count);
}
