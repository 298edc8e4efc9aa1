/*
 * Tests Drawer, which gathers shapes as CPU-side vectors of vertices, per-vertex colours and
 * triangle indices, then moves them into a Vbo. The plain tests check counts, coordinates, index
 * offsets, corner rounding and finite output for bad radii. The DrawerCommit tests use the GL
 * fixture to commit a mesh, then check the Vbo's counts, its read-back buffer and the drawn
 * pixels.
 */
#include "framework/graphics/Drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/graphics/Vbo.h"
#include "PointChecks.h"
#include "support/GLTest.h"

namespace {

// Each vertex needs a colour, indices must form whole triangles, and each index must name an
// existing vertex; a wrong per-shape index offset fails here.
void expectConsistent(const Drawer& d) {
  EXPECT_EQ(d.colors.size(), d.vertices.size());
  EXPECT_EQ(d.indices.size() % 3, 0u);
  for (unsigned int i : d.indices) EXPECT_LT(i, d.vertices.size());
}

}  // namespace

// The counts follow from the shape: a filled circle is a 100-point fan of 98 triangles (294
// indices); an outline doubles its points into a band, e.g. the circle's 100 points become 200
// vertices and 100 segments of 6 indices.
TEST(Drawer, ShapeCounts) {
  struct Case {
    const char* name;
    void (*add)(Drawer&);
    size_t positions, indices;
  } cases[] = {
      {"triangle", [](Drawer& d) { d.drawTriangle({0, 0}, {1, 0}, {0, 1}); }, 3, 3},
      {"quad", [](Drawer& d) { d.drawQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}); }, 6, 6},
      {"line", [](Drawer& d) { d.drawLine({0, 0}, {10, 0}); }, 4, 6},
      {"filled rect", [](Drawer& d) { d.drawRect(0, 0, 10, 5); }, 4, 6},
      {"outlined rect",
       [](Drawer& d) {
         // The outlined rect is its 4 corners plus a closing point, so 10 band vertices and 4
         // segments of 6 indices.
         d.noFill();
         d.drawRect(0, 0, 10, 5);
       },
       10, 24},
      {"filled circle", [](Drawer& d) { d.drawCircle({50, 50}, 20); }, 100, 294},
      {"outlined circle",
       [](Drawer& d) {
         d.noFill();
         d.drawCircle({50, 50}, 20);
       },
       200, 600},
      // Radius 10: 30 points per corner and the closing point; a fan of
      // count - 2 triangles.
      {"filled rounded rect", [](Drawer& d) { d.drawRoundedRect(Rectf(0, 0, 100, 50), 10); },
       121, 3 * 119},
      // The 120 outline points as a closed band.
      {"outlined rounded rect",
       [](Drawer& d) {
         // 121 outline points become 242 band vertices, and 120 segments of 6 give 720 indices.
         d.noFill();
         d.drawRoundedRect(Rectf(0, 0, 100, 50), 10);
       },
       242, 720},
      // With corner flags: 125 points per rounded corner.
      {"rounded rect with flags",
       [](Drawer& d) { d.drawRoundedRect(Rectf(0, 0, 100, 50), 10, true, true, true, true); },
       501, 3 * 499},
      {"one rounded corner",
       [](Drawer& d) { d.drawRoundedRect(Rectf(0, 0, 100, 50), 10, false, true, false, false); },
       129, 3 * 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawer d;
    c.add(d);
    EXPECT_EQ(d.vertices.size(), c.positions);
    EXPECT_EQ(d.indices.size(), c.indices);
    expectConsistent(d);
  }
}

TEST(Drawer, FilledRectAndLineCoordinates) {
  Drawer d;
  d.drawRect(Rectf(1, 2, 10, 20));
  EXPECT_EQ(d.vertices, (std::vector<glm::vec2>{{1, 2}, {11, 2}, {11, 22}, {1, 22}}));
  // The rect's origin is (1, 2) with width 10 and height 20, split as triangles 0-1-2 and 2-3-0.
  EXPECT_EQ(d.indices, (std::vector<unsigned int>{0, 1, 2, 2, 3, 0}));
  // The second shape's indices start at the first's position count.
  d.strokeWeight = 2;
  // Weight 2 gives half-width 1, applied across the line and past both ends, so the corners reach
  // (-1, -1) and (11, 1).
  d.drawLine({0, 0}, {10, 0});
  ASSERT_EQ(d.vertices.size(), 8u);
  EXPECT_EQ(d.vertices[4], glm::vec2(-1, -1));
  EXPECT_EQ(d.vertices[7], glm::vec2(11, 1));
  EXPECT_EQ(std::vector<unsigned int>(d.indices.begin() + 6, d.indices.end()),
            (std::vector<unsigned int>{4, 6, 7, 7, 5, 4}));
}

TEST(Drawer, CircleRingClosesAndFanSharesItsFirstPoint) {
  Drawer d;
  // The circle starts at angle 0, so point 0 is (10, 0); with 100 points, point 25 is a quarter
  // turn.
  d.drawCircle({0, 0}, 10);
  EXPECT_NEAR(d.vertices[0].x, 10, 1e-5);
  EXPECT_NEAR(d.vertices[25].y, 10, 1e-3);  // a quarter turn
  // Every fan triangle starts at the shape's first point.
  for (size_t t = 0; t < d.indices.size(); t += 3) EXPECT_EQ(d.indices[t], 0u);

  Drawer ring;
  ring.noFill();
  ring.strokeWeight = 4;
  // The triangle is drawn first so the circle's indices are offset by 3.
  ring.drawTriangle({0, 0}, {1, 0}, {0, 1});  // n = 3
  ring.drawCircle({0, 0}, 10);
  // The ring points alternate between radius 10 + 2 and 10 - 2 for weight 4.
  EXPECT_NEAR(glm::length(ring.vertices[3]), 12, 1e-4);
  EXPECT_NEAR(glm::length(ring.vertices[4]), 8, 1e-4);
  const std::vector<unsigned int> lastTwo(ring.indices.end() - 6, ring.indices.end());
  // The last segment joins pair 99 (198, 199) back to pair 0 (0, 1), so the ring closes.
  EXPECT_EQ(lastTwo, (std::vector<unsigned int>{3 + 198, 3 + 0, 3 + 199, 3 + 0, 3 + 1, 3 + 199}));
}

TEST(Drawer, SmallRadiusRoundsWith4Point1) {
  Drawer small, exact;
  small.drawRoundedRect(Rectf(0, 0, 100, 50), 2);
  exact.drawRoundedRect(Rectf(0, 0, 100, 50), 4.1f);
  // Radius 2 must give the same points as 4.1: 9 per corner plus the closing point, 37 in all.
  EXPECT_EQ(small.vertices, exact.vertices);
  EXPECT_EQ(small.vertices.size(), 4u * 9 + 1);
}

TEST(Drawer, PerfectOutlineWithCornerFlags) {
  std::vector<glm::vec2> out;
  // Only the first corner is rounded: its 125 points start at (0, 10). Then come the three square
  // corners and a closing point equal to the first.
  Drawer::getPerfectRoundedRectVerts(Rectf(0, 0, 100, 50), 10, out, true, false, false, false);
  ASSERT_EQ(out.size(), 129u);
  EXPECT_NEAR(out[0].x, 0, 1e-4);
  EXPECT_NEAR(out[0].y, 10, 1e-4);
  EXPECT_EQ(out[125], glm::vec2(100, 0));
  EXPECT_EQ(out[126], glm::vec2(100, 50));
  EXPECT_EQ(out[127], glm::vec2(0, 50));
  EXPECT_NEAR(out[128].x, 0, 1e-4);
  EXPECT_NEAR(out[128].y, 10, 1e-4);

  struct Case {
    float radius;
    size_t perCorner;
  } cases[] = {{4.1f, 51}, {10, 125}, {20, 251}};
  for (const Case& c : cases) {
    std::vector<glm::vec2> all;
    Drawer::getPerfectRoundedRectVerts(Rectf(0, 0, 100, 100), c.radius, all, true, true, true, true);
    EXPECT_EQ(all.size(), 4 * c.perCorner + 1) << c.radius;
  }
  std::vector<glm::vec2> plain;
  // With radius 0.5 the outline is only the 4 square corners, with no closing point.
  Drawer::getPerfectRoundedRectVerts(Rectf(0, 0, 10, 10), 0.5f, plain, true, true, true, true);
  EXPECT_EQ(plain.size(), 4u);
}

TEST(Drawer, BadRadiiAddNoNaN) {
  const float radii[] = {-3.0f, 0.0f, 1e-30f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  // Negative, zero, tiny, NaN and infinite radii go through all three rounded-rect calls, filled
  // and outlined. Each must still add vertices, keep them finite and keep the mesh consistent.
  for (float r : radii) {
    for (bool filled : {true, false}) {
      Drawer d;
      d.filling = filled;
      d.drawRoundedRect(Rectf(0, 0, 100, 50), r);
      d.drawRoundedRect(Rectf(0, 0, 100, 50), r, true, false, true, false);
      d.drawRoundedRectShadow(Rectf(0, 0, 100, 50), r, 10);
      EXPECT_FALSE(d.vertices.empty()) << r;
      EXPECT_TRUE(allFinite(d.vertices)) << r << " filled " << filled;
      expectConsistent(d);
    }
  }
}

TEST(Drawer, ShadowAlternatesOpaqueOnTheOutlineAndClearOutside) {
  Drawer d;
  d.setColor(0.2f, 0.3f, 0.4f, 0.8f);
  d.drawRoundedRectShadow(Rectf(0, 0, 200, 100), 10, 20);
  ASSERT_EQ(d.vertices.size() % 2, 0u);
  ASSERT_GT(d.vertices.size(), 8u);
  // Vertices come in pairs: the outline point in the set colour, then its outer point in the same
  // colour with alpha 0.
  for (size_t i = 0; i < d.vertices.size(); i += 2) {
    EXPECT_EQ(d.colors[i], glm::vec4(0.2f, 0.3f, 0.4f, 0.8f));
    EXPECT_EQ(d.colors[i + 1], glm::vec4(0.2f, 0.3f, 0.4f, 0));
    // The outer point lies 20 out from its point on the outline (a little
    // more at a mitred joint), away from the centre.
    const glm::vec2 on = d.vertices[i], out = d.vertices[i + 1], centre(100, 50);
    EXPECT_GE(glm::length(out - on), 20.0f - 1e-3f) << i;
    // At a mitred right-angle joint the offset can grow to 20 times the square root of 2.
    EXPECT_LE(glm::length(out - on), 20.0f * std::sqrt(2.0f) + 1e-3f) << i;
    EXPECT_GT(glm::length(out - centre), glm::length(on - centre)) << i;
  }
  // The band is one-sided only for the shadow.
  EXPECT_FALSE(d.mitredLine.oneSided);
}

TEST(Drawer, SetColorGreyGivesOpaqueGrey) {
  Drawer d;
  d.setColor(0.5f);
  d.drawTriangle({0, 0}, {1, 0}, {0, 1});
  // A single grey value fills red, green and blue, with alpha 1.
  EXPECT_EQ(d.colors, std::vector<glm::vec4>(3, glm::vec4(0.5f, 0.5f, 0.5f, 1)));
}

class DrawerCommit : public testsupport::GLTest {};

TEST_F(DrawerCommit, CommitEmptiesTheDrawerAndLeavesAnEmptyCommitAlone) {
  Drawer d;
  d.setColor(1, 0, 0, 1);
  d.drawRect(10, 10, 50, 30);
  // createVbo moves the mesh into a new Vbo and leaves the drawer empty.
  auto vbo = d.createVbo();
  EXPECT_TRUE(d.isEmpty());
  EXPECT_TRUE(d.colors.empty());
  EXPECT_TRUE(d.indices.empty());
  EXPECT_EQ(vbo->numVerts, 4u);
  EXPECT_EQ(vbo->numColors, 4u);
  EXPECT_EQ(vbo->numIndices, 6u);
  EXPECT_EQ(vbo->mode, Vbo::TRIANGLES);

  // Committing an empty drawer must not clear a Vbo's existing mesh.
  d.commit(vbo);  // empty: the Vbo keeps its mesh
  EXPECT_EQ(vbo->numVerts, 4u);

  g.setColor(1);
  vbo->draw(g);
  auto& s = pixels("drawer-rect");
  // (30, 20) lies inside the rect spanning (10, 10) to (60, 40); (70, 20) lies outside it.
  EXPECT_EQ(s.at(30, 20).r, 255);
  EXPECT_EQ(s.at(30, 20).g, 0);
  EXPECT_EQ(s.at(70, 20).r, 0);
}

TEST_F(DrawerCommit, TextureCoordinatesSpanTheBoundingBox) {
  Drawer d;
  d.drawRect(Rectf(-30, -20, 20, 15));  // (-30, -20) to (-10, -5)
  d.drawTriangle({-20, -10}, {-15, -10}, {-20, -7});
  auto vbo = Vbo::create();
  // With these flags the Vbo gets 7 texture coordinates and no colours.
  d.commit(vbo, true, true);
  EXPECT_EQ(vbo->numTexCoords, 7u);
  EXPECT_EQ(vbo->numColors, 0u);
  // Read the coordinates back from the buffer.
  std::vector<glm::vec2> tex(7);
  glBindBuffer(GL_ARRAY_BUFFER, vbo->texCoordBuffer);
  // Maps the texture-coordinate buffer for reading so the stored values can be compared.
  void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, 7 * sizeof(glm::vec2), GL_MAP_READ_BIT);
  ASSERT_NE(mapped, nullptr);
  std::memcpy(tex.data(), mapped, 7 * sizeof(glm::vec2));
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(tex[0], glm::vec2(0, 0));
  EXPECT_EQ(tex[2], glm::vec2(1, 1));
  // Coordinates are relative to the bounding box of all 7 vertices, 20 wide and 15 high. Vertex 4
  // at (-20, -10) gives (10/20, 10/15).
  EXPECT_NEAR(tex[4].x, 0.5f, 1e-6);
  EXPECT_NEAR(tex[4].y, 10.0f / 15.0f, 1e-6);

  // A mesh with no height maps to 0 instead of dividing by zero.
  Drawer flat;
  // All three points have y = 5, so the box height is 0.
  flat.drawTriangle({0, 5}, {10, 5}, {20, 5});
  flat.commit(vbo, true, true);
  EXPECT_EQ(vbo->numTexCoords, 3u);
}

TEST_F(DrawerCommit, RoundedRectAndCircleDrawWhereExpected) {
  resize(300, 150);
  Drawer d;
  d.setColor(0, 1, 0, 1);
  d.drawRoundedRect(Rectf(20, 20, 120, 80), 20);
  d.noFill();
  d.strokeWeight = 6;
  d.drawCircle({220, 75}, 40);
  auto vbo = d.createVbo();
  g.setColor(1);
  vbo->draw(g);
  auto& s = pixels("drawer-shapes");
  // The rect spans (20, 20) to (140, 100) with radius 20, so (22, 22) falls in the cut-off corner.
  // The ring spans radius 37 to 43 around (220, 75), so its centre is clear and (260, 75) is
  // covered.
  EXPECT_EQ(s.at(22, 22).g, 0);     // the rounded-off corner
  EXPECT_EQ(s.at(80, 60).g, 255);   // inside the rectangle
  EXPECT_EQ(s.at(220, 75).g, 0);    // the ring's hole
  EXPECT_EQ(s.at(260, 75).g, 255);  // on the ring
}
