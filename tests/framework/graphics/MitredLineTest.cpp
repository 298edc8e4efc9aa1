#include "framework/graphics/MitredLine.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "PointChecks.h"

namespace {

void expectPoint(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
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

namespace {

// The mitre pair at p1 in closed form (double precision): the two band
// edges meet at p1 -/+ hw (n1 + n2) / (1 + n1.n2), with n1, n2 the unit
// normals of the two segments.
std::pair<glm::dvec2, glm::dvec2> mitrePair(glm::dvec2 p0, glm::dvec2 p1, glm::dvec2 p2, double hw) {
  const glm::dvec2 u1 = glm::normalize(p1 - p0), u2 = glm::normalize(p2 - p1);
  const glm::dvec2 n1(-u1.y, u1.x), n2(-u2.y, u2.x);
  const glm::dvec2 offset = hw * (n1 + n2) / (1.0 + glm::dot(n1, n2));
  return {p1 - offset, p1 + offset};
}

}  // namespace

TEST(MitredLine, JointsNearlyStraightAndSteepStayOnTheBand) {
  // Collinear steep joints: the offset lines' slopes round differently
  // (one pair may even come out parallel or vertical while the other does
  // not), which used to give 0/0 or a meeting point hundreds of units off.
  struct Case {
    glm::vec2 p0, p1, p2;
    float tolerance;
  } cases[] = {
      {{0, 0}, {10, 0}, {10, 10}, 1e-4f},              // right angle
      {{0, 0}, {0, 10}, {0, 20}, 1e-4f},               // vertical, straight
      {{-8, 42}, {-9, 935}, {-10, 1828}, 1e-3f},       // steep, straight
      {{2, -46}, {3, 582}, {4, 1210}, 1e-3f},          // steep, straight
      {{-64, 14}, {-62, -853}, {-60, -1720}, 1e-3f},   // steep, straight
      {{2, 98}, {3, 1010}, {4, 1922}, 1e-3f},          // steep, straight
      {{16, 15}, {15, 837}, {14, 1659}, 1e-3f},        // steep, straight
      {{0, 0}, {1e-3f, 1000}, {2e-3f, 2000}, 1e-3f},   // almost vertical
      {{0, 0}, {100, 1}, {200, 2.0001f}, 1e-3f},        // almost straight, shallow
      {{0, 0}, {1, 1000}, {3, 2000}, 0.05f},           // steep, slightly bent
  };
  for (bool oneSided : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (oneSided ? "one-sided " : "centred ") << c.p0.x << "," << c.p0.y
                                      << " " << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y);
      MitredLine line;
      line.width = 2;
      line.oneSided = oneSided;
      glm::vec2 first, second;
      line.getStripCoord(c.p0, c.p1, c.p2, first, second);
      ASSERT_TRUE(allFinite({first, second}));
      // One-sided, the band is the centred band of twice the width moved
      // by its half width: (p1, p1 + 2 (outer - p1)) with outer on the -n side.
      auto [lo, hi] = mitrePair(c.p0, c.p1, c.p2, 1.0);
      if (oneSided) {
        const glm::dvec2 p1(c.p1);
        hi = p1 + 2.0 * (lo - p1);
        lo = p1;
      }
      expectPoint(first, glm::vec2(lo), c.tolerance);
      expectPoint(second, glm::vec2(hi), c.tolerance);
    }
  }
}
