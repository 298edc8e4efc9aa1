/*
 * Collects shapes into three parallel buffers: positions, one colour per position, and triangle
 * indices. Each shape takes the current vertex count as its base index, so indices stay valid
 * however many shapes come before it. Strokes go through `mitredLine`. Rounded rectangles are
 * first built into the scratch `outline`, then filled as a fan or stroked as a closed polyline.
 * `commit` hands the buffers to a Vbo and clears them, so shapes drawn after a commit start a new
 * mesh.
 */
#include "framework/graphics/Drawer.h"

#include <cmath>
#include <limits>

#include <glm/common.hpp>

#include "framework/graphics/RoundedRect.h"
#include "framework/graphics/Vbo.h"

namespace {

constexpr float kMinCornerRadius = 4.1f;

// Gives the base index for the next shape: its first new position gets this number. With five
// positions already stored, a triangle's indices are 5, 6, 7.
unsigned int count(const std::vector<glm::vec2>& v) { return static_cast<unsigned int>(v.size()); }

// An outline of four square corners (a radius too small for an arc once it
// fits the rectangle) ends without the closing point that every rounded
// outline repeats and that strokes and fills drop.
void closeSquareOutline(std::vector<glm::vec2>& outline) {
  if (outline.size() == 4) outline.push_back(outline.front());
}

}  // namespace

void Drawer::setColor(const glm::vec4& c) { color = c; }

void Drawer::setColor(float r, float g, float b, float a) { color = glm::vec4(r, g, b, a); }

void Drawer::setColor(float v) { color = glm::vec4(v, v, v, 1.0f); }

void Drawer::fill() { filling = true; }

void Drawer::noFill() { filling = false; }

bool Drawer::isEmpty() const { return vertices.empty(); }

void Drawer::drawTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  drawTriangle(a, b, c, color, color, color);
}

void Drawer::drawTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 ca, glm::vec4 cb,
                          glm::vec4 cc) {
  const unsigned int n = count(vertices);
  vertices.insert(vertices.end(), {a, b, c});
  colors.insert(colors.end(), {ca, cb, cc});
  indices.insert(indices.end(), {n, n + 1, n + 2});
}

// Each half appends its own three positions, so a quad stores six positions and none are shared.
void Drawer::drawQuad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
  drawTriangle(a, b, c);
  drawTriangle(c, d, a);
}

void Drawer::addPolyline(const std::vector<glm::vec2>& points, bool closed) {
  // Set on every call because `drawRoundedRectShadow` leaves the shadow size in `width`.
  mitredLine.width = strokeWeight;
  const int added = mitredLine.getVerts(points, vertices, indices, closed, false);
  // `getVerts` appends positions and indices itself and returns how many positions it added.
  // Adding the same number of colours keeps one colour per position.
  colors.insert(colors.end(), size_t(added), color);
}

void Drawer::drawLine(glm::vec2 a, glm::vec2 b) { addPolyline({a, b}, false); }

void Drawer::drawRect(const Rectf& r) {
  const glm::vec2 c0(r.x, r.y), c1(r.x + r.width, r.y), c2(r.x + r.width, r.y + r.height),
      c3(r.x, r.y + r.height);
  if (!filling) {
    addPolyline({c0, c1, c2, c3}, true);
    return;
  }
  // Four shared corners make two triangles, 0-1-2 and 2-3-0, counted from the base.
  const unsigned int n = count(vertices);
  vertices.insert(vertices.end(), {c0, c1, c2, c3});
  colors.insert(colors.end(), 4, color);
  indices.insert(indices.end(), {n, n + 1, n + 2, n + 2, n + 3, n});
}

void Drawer::drawRect(float x, float y, float width, float height) {
  drawRect(Rectf(x, y, width, height));
}

void Drawer::drawCircle(glm::vec2 c, float r) {
  const float twoPi = float(2 * M_PI);
  const float step = twoPi / 100.0f;
  const unsigned int n = count(vertices);
  if (filling) {
    // Filled, the fan starts at the first rim point rather than a centre point. Triangles (n, i+1,
    // i+2) cover the disc, and k rim points give k-2 triangles.
    for (float a = 0; a < twoPi; a += step) {
      vertices.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    const unsigned int last = count(vertices) - 1;
    colors.insert(colors.end(), vertices.size() - n, color);
    for (unsigned int i = n; i + 2 <= last; ++i) indices.insert(indices.end(), {n, i + 1, i + 2});
    return;
  }
  const float outer = r + strokeWeight / 2, inner = r - strokeWeight / 2;
  // Each angle adds an outer and an inner point, so pair j lives at offsets j and j+1.
  for (float a = 0; a < twoPi; a += step) {
    vertices.emplace_back(c.x + outer * std::cos(a), c.y + outer * std::sin(a));
    vertices.emplace_back(c.x + inner * std::cos(a), c.y + inner * std::sin(a));
  }
  const unsigned int u = count(vertices) - n;
  colors.insert(colors.end(), u, color);
  // Pair j joins pair j+2 with two triangles, and the modulo closes the ring. With 200 points, j =
  // 198 joins pair 0.
  for (unsigned int j = 0; j < u; j += 2) {
    indices.insert(indices.end(), {n + j, n + (j + 2) % u, n + j + 1, n + (j + 2) % u,
                                   n + (j + 3) % u, n + j + 1});
  }
}

void Drawer::fillOutline() {
  const unsigned int n = count(vertices);
  vertices.insert(vertices.end(), outline.begin(), outline.end());
  colors.insert(colors.end(), outline.size(), color);
  const unsigned int points = count(outline);
  // A fan from the outline's first point needs at least three points to make a triangle.
  if (points > 2) {
    for (unsigned int i = 1; i + 1 < points; ++i) indices.insert(indices.end(), {n, n + i, n + i + 1});
  }
}

void Drawer::strokeOutline() {
  // The closed polyline joins the last point to the first itself, so the repeated closing point is
  // dropped first. This changes `outline` in place.
  if (!outline.empty()) outline.pop_back();
  addPolyline(outline, true);
}

void Drawer::drawRoundedRect(const Rectf& r, float radius) {
  if (!(radius >= kMinCornerRadius)) radius = kMinCornerRadius;
  outline.clear();
  ::getPerfectRoundedRectVerts(r, radius, outline);
  closeSquareOutline(outline);
  if (filling) {
    fillOutline();
  } else {
    strokeOutline();
  }
}

void Drawer::drawRoundedRect(const Rectf& r, float radius, bool topLeft, bool topRight,
                             bool bottomRight, bool bottomLeft) {
  if (!(radius >= kMinCornerRadius)) radius = kMinCornerRadius;
  outline.clear();
  getPerfectRoundedRectVerts(r, radius, outline, topLeft, topRight, bottomRight, bottomLeft);
  closeSquareOutline(outline);
  if (filling) {
    fillOutline();
  } else {
    strokeOutline();
  }
}

void Drawer::drawRoundedRectShadow(const Rectf& r, float radius, float shadowSize) {
  if (!(radius >= kMinCornerRadius)) radius = kMinCornerRadius;
  outline.clear();
  ::getPerfectRoundedRectVerts(r, radius, outline);
  closeSquareOutline(outline);
  // Dropped for the same reason as in `strokeOutline`, since the band is drawn closed.
  outline.pop_back();
  // The band lies outside the outline; lines and outlines added later stay
  // centred.
  const bool wasOneSided = mitredLine.oneSided;
  mitredLine.oneSided = true;
  mitredLine.width = shadowSize;
  const int added = mitredLine.getVerts(outline, vertices, indices, true, false);
  mitredLine.oneSided = wasOneSided;
  const glm::vec4 clear(color.r, color.g, color.b, 0.0f);
  // Even-numbered band positions get the full colour and odd ones a transparent copy, which gives
  // the fade across the band.
  for (int i = 0; i < added; ++i) colors.push_back(i % 2 == 0 ? color : clear);
}

void Drawer::commit(std::shared_ptr<Vbo> vbo, bool ignoreColors, bool makeTexCoords) {
  // An empty mesh or a null Vbo leaves the Vbo untouched, but the buffers below are cleared either
  // way.
  if (!vertices.empty() && vbo) {
    vbo->setVertices(vertices);
    if (!ignoreColors) vbo->setColors(colors);
    vbo->setIndices(indices);
    if (makeTexCoords) {
      // Starting at the extremes lets the first vertex set both corners of the bounding box.
      glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
      for (const glm::vec2& p : vertices) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      // A mesh without extent in one direction maps to 0 there rather than
      // dividing by zero.
      const glm::vec2 extent = hi - lo;
      texCoords.clear();
      for (const glm::vec2& p : vertices) {
        // With x spanning 10 to 30, a vertex at x = 20 maps to 0.5.
        texCoords.emplace_back(extent.x > 0 ? (p.x - lo.x) / extent.x : 0.0f,
                               extent.y > 0 ? (p.y - lo.y) / extent.y : 0.0f);
      }
      vbo->setTexCoords(texCoords);
    }
    vbo->setMode(Vbo::TRIANGLES);
  }
  vertices.clear();
  colors.clear();
  indices.clear();
  texCoords.clear();
}

std::shared_ptr<Vbo> Drawer::createVbo(bool ignoreColors, bool makeTexCoords) {
  // The Vbo is returned even when the mesh is empty, in which case `commit` gives it no data.
  auto vbo = Vbo::create();
  commit(vbo, ignoreColors, makeTexCoords);
  return vbo;
}

void Drawer::createRoundedRectCache(std::vector<glm::vec2>& table, int n) {
  ::createRoundedRectCache(table, n);
}

void Drawer::roundedRectVerts(const Rectf& rect, float radius, std::vector<glm::vec2>& out,
                              const std::vector<glm::vec2>& table, bool topLeft, bool topRight,
                              bool bottomRight, bool bottomLeft) {
  roundedrect::appendOutline(rect, radius, table, {topLeft, topRight, bottomRight, bottomLeft}, out);
}

void Drawer::getPerfectRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out,
                                        bool topLeft, bool topRight, bool bottomRight,
                                        bool bottomLeft) {
  // Steps of 1 unit: about 4 pi r points per corner.
  roundedrect::appendPerfectOutline(r, radius, 1.0f, {topLeft, topRight, bottomRight, bottomLeft}, out);
}
