/*
 * Builds rounded-rectangle outlines as point lists and turns them into Vbo geometry. Each corner
 * arc is a unit quarter-circle table, scaled by the fitted radius and mirrored for that corner.
 * appendOutline walks the corners clockwise and then closes the loop. The fixed path reuses one
 * 20-point table, while the perfect path builds a table sized from the radius on each call.
 */
#include "framework/graphics/RoundedRect.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/MitredLine.h"
#include "framework/graphics/Vbo.h"

namespace {

// The table shared by getRoundedRectVerts is filled on first use and then kept.
std::vector<glm::vec2> roundedRectCache;

// Far more points per corner than any surface has pixels along an arc.
constexpr double kMaxArcPoints = 10000;

// Corners that meet: a radius above half the smaller side would make the
// arcs cross and the outline spike out of the rectangle.
float fittingRadius(const Rectf& r, float radius) {
  if (!std::isfinite(radius) || radius < 0) return 0;
  // Example: a 100 by 40 rectangle asked for radius 30 gets 20. An infinite side leaves the radius
  // as asked.
  const float half = 0.5f * std::min(std::fabs(r.width), std::fabs(r.height));
  return std::isfinite(half) ? std::min(radius, half) : radius;
}

}  // namespace

int roundedrect::arcPointCount(float radius, float chord) {
  // This is half the angle one chord subtends, and a full turn divided by it gives the count.
  // Radius 8, chord 4: asin(0.5) = 0.524, half 0.262, n = 24. A NaN fails the cap test and gives
  // the cap.
  const float half = std::asin(chord / radius) * 0.5f;
  const double n = double(float(2.0 * M_PI / double(half)));
  if (!(n < kMaxArcPoints)) return int(kMaxArcPoints);
  return n < 1 ? 1 : int(n);
}

void createRoundedRectCache(std::vector<glm::vec2>& table, int n) {
  if (n < 0) n = 0;
  table.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    // Angles run from pi up to, but not including, 3pi/2. Point 0 is (0, 1), one radius down the
    // left edge, and later points climb towards (1, 0), one radius along the top.
    const float a = float(M_PI) + (float(i) / float(n)) * float(M_PI / 2);
    table[size_t(i)] = glm::vec2(std::cos(a) + 1.0f, std::sin(a) + 1.0f);
  }
}

void roundedrect::appendOutline(const Rectf& rect, float radius, const std::vector<glm::vec2>& table,
                                Corners corners, std::vector<glm::vec2>& out) {
  radius = fittingRadius(rect, radius);
  const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, r = radius;
  const size_t n = table.size();
  out.reserve(out.size() + 4 * n + 1);
  if (corners.topLeft) {
    for (size_t i = 0; i < n; ++i) out.emplace_back(x + table[i].x * r, y + table[i].y * r);
  } else {
    out.emplace_back(x, y);
  }
  if (corners.topRight) {
    // The top-right corner walks the table backwards with x mirrored, so its arc starts where the
    // top edge ends. The corners alternate direction in the same way.
    for (size_t i = n; i-- > 0;) out.emplace_back(x + w - table[i].x * r, y + table[i].y * r);
  } else {
    out.emplace_back(x + w, y);
  }
  if (corners.bottomRight) {
    for (size_t i = 0; i < n; ++i) out.emplace_back(x + w - table[i].x * r, y + h - table[i].y * r);
  } else {
    out.emplace_back(x + w, y + h);
  }
  if (corners.bottomLeft) {
    for (size_t i = n; i-- > 0;) out.emplace_back(x + table[i].x * r, y + h - table[i].y * r);
  } else {
    out.emplace_back(x, y + h);
  }
  // (x, y + r), written as the table's first point so that it repeats the
  // outline's first point exactly when the top-left corner is rounded.
  if (n > 0) {
    out.emplace_back(x + table[0].x * r, y + table[0].y * r);
  } else {
    out.emplace_back(x, y + r);
  }
}

void roundedrect::appendPerfectOutline(const Rectf& r, float radius, float chord, Corners corners,
                                       std::vector<glm::vec2>& out) {
  radius = fittingRadius(r, radius);
  // A radius under one chord cannot hold a step, so only the four corners are given, with no
  // closing point.
  if (!(radius >= chord)) {
    out.emplace_back(r.x, r.y);
    out.emplace_back(r.x + r.width, r.y);
    out.emplace_back(r.x + r.width, r.y + r.height);
    out.emplace_back(r.x, r.y + r.height);
    return;
  }
  std::vector<glm::vec2> table;
  createRoundedRectCache(table, arcPointCount(radius, chord));
  appendOutline(r, radius, table, corners, out);
}

void roundedRectVerts(const Rectf& rect, float radius, std::vector<glm::vec2>& out,
                      const std::vector<glm::vec2>& table) {
  roundedrect::appendOutline(rect, radius, table, {}, out);
}

void getRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out) {
  if (roundedRectCache.empty()) createRoundedRectCache(roundedRectCache, 20);
  roundedRectVerts(r, radius, out, roundedRectCache);
}

void getPerfectRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out) {
  // Steps of 4 units: about pi r points per corner.
  roundedrect::appendPerfectOutline(r, radius, 4.0f, {}, out);
}

void makeRoundedRectVbo(std::shared_ptr<Vbo> vbo, const Rectf& r, float radius, bool filled,
                        float strokeWidth) {
  if (!vbo) return;
  // The Vbo is cleared first, so it stays empty when the stroke yields no vertices.
  vbo->clear();
  std::vector<glm::vec2> outline;
  getRoundedRectVerts(r, radius, outline);
  if (filled) {
    // A fan from the first outline point covers the whole shape because the shape is convex.
    vbo->setVertices(outline);
    vbo->setMode(Vbo::TRIANGLE_FAN);
    return;
  }
  // This drops the closing point, which here repeats the first point exactly (all corners rounded,
  // 20-point table). The stroke then gets each point once.
  outline.pop_back();
  MitredLine line;
  line.width = strokeWidth;
  line.squareCap = true;
  line.oneSided = false;
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  line.getVerts(outline, verts, indices, true, false);
  if (verts.empty()) return;
  vbo->setVertices(verts);
  vbo->setIndices(indices);
  vbo->setMode(Vbo::TRIANGLES);
}
