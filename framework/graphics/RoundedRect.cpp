#include "framework/graphics/RoundedRect.h"

#include <cmath>

#include "framework/graphics/MitredLine.h"
#include "framework/graphics/Vbo.h"

namespace {

std::vector<glm::vec2> roundedRectCache;

// Far more points per corner than any surface has pixels along an arc.
constexpr double kMaxArcPoints = 10000;

}  // namespace

int roundedrect::arcPointCount(float radius, float chord) {
  const float half = std::asin(chord / radius) * 0.5f;
  const double n = double(float(2.0 * M_PI / double(half)));
  if (!(n < kMaxArcPoints)) return int(kMaxArcPoints);
  return n < 1 ? 1 : int(n);
}

void createRoundedRectCache(std::vector<glm::vec2>& table, int n) {
  if (n < 0) n = 0;
  table.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    const float a = float(M_PI) + (float(i) / float(n)) * float(M_PI / 2);
    table[size_t(i)] = glm::vec2(std::cos(a) + 1.0f, std::sin(a) + 1.0f);
  }
}

void roundedRectVerts(const Rectf& rect, float radius, std::vector<glm::vec2>& out,
                      const std::vector<glm::vec2>& table) {
  if (!std::isfinite(radius) || radius < 0) radius = 0;
  const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, r = radius;
  out.reserve(out.size() + 4 * table.size() + 1);
  for (size_t i = 0; i < table.size(); ++i) out.emplace_back(x + table[i].x * r, y + table[i].y * r);
  for (size_t i = table.size(); i-- > 0;) {
    out.emplace_back(x + w - table[i].x * r, y + table[i].y * r);
  }
  for (size_t i = 0; i < table.size(); ++i) {
    out.emplace_back(x + w - table[i].x * r, y + h - table[i].y * r);
  }
  for (size_t i = table.size(); i-- > 0;) {
    out.emplace_back(x + table[i].x * r, y + h - table[i].y * r);
  }
  out.emplace_back(x, y + r);
  if (!table.empty()) out.back() = glm::vec2(x + table[0].x * r, y + table[0].y * r);
}

void getRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out) {
  if (roundedRectCache.empty()) createRoundedRectCache(roundedRectCache, 20);
  roundedRectVerts(r, radius, out, roundedRectCache);
}

void getPerfectRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out) {
  if (!(radius >= 4.0f)) {
    out.emplace_back(r.x, r.y);
    out.emplace_back(r.x + r.width, r.y);
    out.emplace_back(r.x + r.width, r.y + r.height);
    out.emplace_back(r.x, r.y + r.height);
    return;
  }
  std::vector<glm::vec2> table;
  createRoundedRectCache(table, roundedrect::arcPointCount(radius, 4.0f));
  roundedRectVerts(r, radius, out, table);
}

void makeRoundedRectVbo(std::shared_ptr<Vbo> vbo, const Rectf& r, float radius, bool filled,
                        float strokeWidth) {
  if (!vbo) return;
  vbo->clear();
  std::vector<glm::vec2> outline;
  getRoundedRectVerts(r, radius, outline);
  if (filled) {
    vbo->setVertices(outline);
    vbo->setMode(Vbo::TRIANGLE_FAN);
    return;
  }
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
