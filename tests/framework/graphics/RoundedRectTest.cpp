/*
 * Checks two rounded-rectangle outline builders, one with a fixed 80-point shape plus a closing
 * point and one whose point count follows the radius, their handling of bad and oversized radii,
 * and makeRoundedRectVbo's filled and outlined meshes drawn onto a GLTest surface. Both builders
 * append to the caller's vector.
 */
#include "framework/graphics/RoundedRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/graphics/Drawer.h"
#include "framework/graphics/Vbo.h"
#include "PointChecks.h"
#include "support/GLTest.h"

TEST(RoundedRect, SharedTableOutline) {
  std::vector<glm::vec2> out;
  getRoundedRectVerts(Rectf(0, 0, 100, 50), 10, out);
  // Twenty points per corner and the first point repeated: point 1 and point 81 are both (0, 10),
  // and each corner stops just short of the edge, at 9.215 rather than 10.
  ASSERT_EQ(out.size(), 81u);
  struct Case {
    int n;  // 1-based, as counted along the outline
    float x, y;
  } cases[] = {{1, 0, 10},          {20, 9.215f, 0.031f},   {21, 90.785f, 0.031f},
               {40, 100, 10},       {41, 100, 40},          {60, 90.785f, 49.969f},
               {61, 9.215f, 49.969f}, {80, 0, 40},          {81, 0, 10}};
  for (const Case& c : cases) {
    EXPECT_NEAR(out[c.n - 1].x, c.x, 1e-3) << c.n;
    EXPECT_NEAR(out[c.n - 1].y, c.y, 1e-3) << c.n;
  }
  // Appending keeps the first outline in front.
  getRoundedRectVerts(Rectf(200, 0, 10, 10), 2, out);
  ASSERT_EQ(out.size(), 162u);
  // out[80] is the first outline's closing point; the second outline starts at index 81, at x 200.
  EXPECT_NEAR(out[80].y, 10, 1e-4);
  EXPECT_NEAR(out[81].x, 200, 1e-4);
}

TEST(RoundedRect, PerfectOutlinePointCountsFollowTheRadius) {
  struct Case {
    float radius;
    size_t perCorner;
  } cases[] = {{4, 8}, {4.1f, 9}, {5, 13}, {6, 17}, {8, 24}, {10, 30}, {20, 62}, {30, 93}};
  for (const Case& c : cases) {
    std::vector<glm::vec2> out;
    getPerfectRoundedRectVerts(Rectf(0, 0, 200, 200), c.radius, out);
    EXPECT_EQ(out.size(), 4 * c.perCorner + 1) << c.radius;
  }
  std::vector<glm::vec2> corners;
  // At radius 3.9, below the smallest case above, only the four corners come back, with no closing
  // point.
  getPerfectRoundedRectVerts(Rectf(1, 2, 3, 4), 3.9f, corners);
  EXPECT_EQ(corners, (std::vector<glm::vec2>{{1, 2}, {4, 2}, {4, 6}, {1, 6}}));
}

TEST(RoundedRect, BadRadiiGiveFiniteOutlines) {
  const float radii[] = {-5.0f, 0.0f, 1e-20f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 1e30f};
  for (float r : radii) {
    std::vector<glm::vec2> shared, perfect;
    getRoundedRectVerts(Rectf(0, 0, 100, 50), r, shared);
    // Whatever the radius, the shared outline keeps its 81 points; the radius-driven one stays
    // within 10000 points per corner.
    EXPECT_EQ(shared.size(), 81u) << r;
    EXPECT_TRUE(allFinite(shared)) << r;
    getPerfectRoundedRectVerts(Rectf(0, 0, 100, 50), r, perfect);
    EXPECT_TRUE(allFinite(perfect)) << r;
    EXPECT_LE(perfect.size(), 4u * 10000u + 1u) << r;
  }
}

class RoundedRectVbo : public testsupport::GLTest {};

TEST_F(RoundedRectVbo, FilledAndOutlinedMeshes) {
  auto vbo = Vbo::create();
  makeRoundedRectVbo(vbo, Rectf(10, 10, 100, 50), 10, true, 1);
  // Filled: the 81 outline points drawn as one triangle fan, with no indices.
  EXPECT_EQ(vbo->numVerts, 81u);
  EXPECT_EQ(vbo->numIndices, 0u);
  EXPECT_EQ(vbo->mode, Vbo::TRIANGLE_FAN);

  makeRoundedRectVbo(vbo, Rectf(10, 10, 100, 50), 10, false, 2);
  // 80 outline points as a closed band: 2 * 80 + 2 positions, 6 * 80 indices.
  EXPECT_EQ(vbo->numVerts, 162u);
  EXPECT_EQ(vbo->numIndices, 480u);
  EXPECT_EQ(vbo->mode, Vbo::TRIANGLES);

  g.setColor(1);
  vbo->draw(g);
  auto& s = pixels("rounded-rect-outline");
  // Row 10 is the rectangle's top edge, under the centred stroke.
  EXPECT_GT(s.at(60, 10).r, 100);  // on the top edge
  EXPECT_EQ(s.at(60, 35).r, 0);    // inside stays empty
}

TEST_F(RoundedRectVbo, NaNRadiusDrawsWithoutNaN) {
  auto vbo = Vbo::create();
  makeRoundedRectVbo(vbo, Rectf(10, 10, 100, 50), std::numeric_limits<float>::quiet_NaN(), false,
                     2);
  // Even with a NaN radius the outline mesh gets vertices.
  EXPECT_GT(vbo->numVerts, 0u);
  g.drawRoundedRect(Rectf(10, 10, 100, 50), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(pixels().at(50, 30).r, 255);  // drawn as a plain filled rectangle
}

// A radius above half the smaller side is taken as that half: the outline
// stays inside the rectangle, and the drawn border with it (no spikes).
TEST_F(RoundedRectVbo, ARadiusTooLargeForTheRectangleKeepsTheOutlineInside) {
  struct Case {
    Rectf r;
    float radius;
  };
  // Half the smaller side caps these radii at 4, 3 and 15.
  for (const Case& c : {Case{Rectf(20, 40, 120, 8), 30}, Case{Rectf(60, 10, 6, 70), 4.1f},
                        Case{Rectf(10, 20, 30, 30), 100}}) {
    SCOPED_TRACE(c.radius);
    std::vector<glm::vec2> shared, perfect;
    getRoundedRectVerts(c.r, c.radius, shared);
    getPerfectRoundedRectVerts(c.r, c.radius, perfect);
    for (const auto* outline : {&shared, &perfect}) {
      // inside() counts the edges, so points on the rectangle's border pass.
      for (glm::vec2 p : *outline) EXPECT_TRUE(c.r.inside(p)) << p.x << "," << p.y;
    }
    resize(200, 100);
    Drawer d;
    d.strokeWeight = 2;
    d.noFill();
    d.setColor(1);
    d.drawRoundedRect(c.r, c.radius);
    auto vbo = Vbo::create();
    // The Drawer's 2-wide unfilled stroke is committed into a Vbo and drawn with the Graphics.
    d.commit(vbo);
    g.setColor(1);
    vbo->draw(g);
    int x0, y0, x1, y1;
    ASSERT_TRUE(pixels().litBounds(testsupport::Rgba{0, 0, 0, 255}, 8, x0, y0, x1, y1));
    // The stroke is centred on the outline: one pixel out, and one of
    // rasterising.
    EXPECT_GE(x0, c.r.x - 2);
    EXPECT_GE(y0, c.r.y - 2);
    EXPECT_LE(x1, c.r.x + c.r.width + 2);
    EXPECT_LE(y1, c.r.y + c.r.height + 2);
  }
}
