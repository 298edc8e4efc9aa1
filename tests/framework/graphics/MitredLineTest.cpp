#include "framework/graphics/MitredLine.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

namespace {

void expectPoint(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

bool allFinite(const std::vector<glm::vec2>& points) {
  for (glm::vec2 p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

}  // namespace

TEST(MitredLine, OpenSegmentWithAndWithoutSquareCaps) {
  struct Case {
    bool squareCap;
    float left, right;
  } cases[] = {{true, -1, 11}, {false, 0, 10}};
  for (const Case& c : cases) {
    MitredLine line;
    line.width = 2;
    line.squareCap = c.squareCap;
    std::vector<glm::vec2> verts(3);  // b = 3: indices count from the existing positions
    std::vector<unsigned int> indices;
    EXPECT_EQ(line.getVerts({{0, 0}, {10, 0}}, verts, indices, false), 4);
    ASSERT_EQ(verts.size(), 7u);
    expectPoint(verts[3], {c.left, -1});
    expectPoint(verts[4], {c.left, 1});
    expectPoint(verts[5], {c.right, -1});
    expectPoint(verts[6], {c.right, 1});
    EXPECT_EQ(indices, (std::vector<unsigned int>{3, 5, 6, 6, 4, 3}));
  }
}

TEST(MitredLine, RightAngleJointIsMitred) {
  MitredLine line;
  line.width = 2;
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  EXPECT_EQ(line.getVerts({{0, 0}, {10, 0}, {10, 10}}, verts, indices, false), 6);
  EXPECT_EQ(indices.size(), 12u);
  expectPoint(verts[2], {11, -1});
  expectPoint(verts[3], {9, 1});
}

TEST(MitredLine, StraightVerticalJointUsesTheNormal) {
  MitredLine line;
  line.width = 2;
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  line.getVerts({{0, 0}, {0, 10}, {0, 20}}, verts, indices, false);
  ASSERT_EQ(verts.size(), 6u);
  expectPoint(verts[2], {1, 10});
  expectPoint(verts[3], {-1, 10});
  EXPECT_TRUE(allFinite(verts));
}

TEST(MitredLine, ClosedSquareRepeatsItsFirstPair) {
  MitredLine line;
  line.width = 2;
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  EXPECT_EQ(line.getVerts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, verts, indices, true), 10);
  EXPECT_EQ(indices.size(), 24u);
  EXPECT_EQ(verts[8], verts[0]);
  EXPECT_EQ(verts[9], verts[1]);
  expectPoint(verts[0], {-1, -1});  // outer corner of a clockwise square
  expectPoint(verts[1], {1, 1});
}

TEST(MitredLine, OneSidedOutlineLiesOutsideAClockwiseSquare) {
  MitredLine line;
  line.width = 20;
  line.oneSided = true;
  const std::vector<glm::vec2> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  line.getVerts(square, verts, indices, true);
  ASSERT_EQ(verts.size(), 10u);
  const glm::vec2 outer[] = {{-20, -20}, {120, -20}, {120, 120}, {-20, 120}};
  for (int i = 0; i < 4; ++i) {
    expectPoint(verts[2 * i], square[i]);
    expectPoint(verts[2 * i + 1], outer[i]);
  }
}

TEST(MitredLine, SharpAngleReachesFarWithoutClipping) {
  MitredLine line;
  line.width = 2;
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  line.getVerts({{0, 0}, {100, 0}, {0, 2}}, verts, indices, false);
  ASSERT_EQ(verts.size(), 6u);
  EXPECT_TRUE(allFinite(verts));
  EXPECT_GT(glm::length(verts[2] - glm::vec2(100, 0)), 20.0f);
}

TEST(MitredLine, DegenerateInputAddsNoNaN) {
  MitredLine line;
  line.width = 4;
  std::vector<glm::vec2> verts;
  std::vector<unsigned int> indices;
  // Fewer than two points, or two equal points: nothing.
  EXPECT_EQ(line.getVerts({}, verts, indices, false), 0);
  EXPECT_EQ(line.getVerts({{5, 5}}, verts, indices, true), 0);
  EXPECT_EQ(line.getVerts({{5, 5}, {5, 5}}, verts, indices, false), 0);
  EXPECT_TRUE(verts.empty());
  EXPECT_TRUE(indices.empty());

  // Repeated points inside a line, and a closed outline that repeats its
  // first point at the end, give the band of the distinct points.
  EXPECT_EQ(line.getVerts({{0, 0}, {10, 0}, {10, 0}, {10, 10}}, verts, indices, false), 6);
  EXPECT_EQ(line.getVerts({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, verts, indices, true), 8);
  EXPECT_TRUE(allFinite(verts));
  for (unsigned int i : indices) EXPECT_LT(i, verts.size());
}
