/*
 * Checks Triangulator::triangulate, which takes an outline followed by hole contours, drops
 * repeated and near-repeated points from those contours in place, appends the points to the
 * position vector and triangle indices to the index vector, and returns how many positions it
 * added. On failure it returns 0, logs one line and appends nothing. The area helper sums triangle
 * areas so a test can check that the result covers the outline minus its holes.
 */
#include "framework/graphics/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/StreamCapture.h"

namespace {

using Contours = std::vector<std::vector<glm::vec2>>;

// Corners in order around the square, starting at (x, y).
std::vector<glm::vec2> square(float x, float y, float s) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

// Sums each triangle's absolute area, so winding direction does not matter; a trailing group of
// fewer than three indices is ignored.
double area(const std::vector<glm::vec2>& pos, const std::vector<unsigned int>& idx) {
  double sum = 0;
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
    const glm::vec2 a = pos[idx[i]], b = pos[idx[i + 1]], c = pos[idx[i + 2]];
    // Half the cross product of two edges, computed in double so EXPECT_DOUBLE_EQ sees exact sums.
    sum += std::fabs(0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)));
  }
  return sum;
}

}  // namespace

TEST(Triangulator, SquareGivesFourPositionsAndTwoTriangles) {
  Contours contours{square(0, 0, 10)};
  std::vector<glm::vec2> pos;
  std::vector<unsigned int> idx;
  // Returns the four positions it added; two triangles go with them.
  EXPECT_EQ(Triangulator().triangulate(contours, pos, idx), 4);
  // Points are appended as given, in their original order.
  EXPECT_EQ(pos, square(0, 0, 10));
  ASSERT_EQ(idx.size(), 6u);
  EXPECT_DOUBLE_EQ(area(pos, idx), 100);
}

TEST(Triangulator, SquareWithHoleGivesEightTrianglesAroundTheHole) {
  Contours contours{square(0, 0, 10), square(3, 3, 4)};
  std::vector<glm::vec2> pos;
  std::vector<unsigned int> idx;
  // Eight points with one hole give n + 2h - 2 = 8 + 2 - 2 = 8 triangles.
  EXPECT_EQ(Triangulator().triangulate(contours, pos, idx), 8);
  ASSERT_EQ(pos.size(), 8u);
  EXPECT_EQ(pos[4], glm::vec2(3, 3));  // the hole follows the outline
  EXPECT_EQ(idx.size(), 8u * 3);
  // The 4 by 4 hole leaves 100 - 16 = 84 covered.
  EXPECT_DOUBLE_EQ(area(pos, idx), 100 - 16);
}

TEST(Triangulator, CleansRepeatsAndNearRepeats) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> outline;
    std::size_t kept;
  };
  // A point closer to its neighbour than somewhere between 0.00005 and 0.001 is merged into it; a
  // closing copy of the first point counts as a repeat.
  const Case cases[] = {
      {"closing point repeats the first", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 4},
      {"half of 0.0001 apart", {{0, 0}, {10, 0}, {10.00005f, 0}, {10, 10}}, 3},
      {"ten times 0.0001 apart", {{0, 0}, {10, 0}, {10.001f, 0}, {10, 10}}, 4},
      {"closing point twice", {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 0}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Contours contours{c.outline};
    std::vector<glm::vec2> pos;
    std::vector<unsigned int> idx;
    EXPECT_EQ(Triangulator().triangulate(contours, pos, idx), static_cast<int>(c.kept));
    // The caller's contour itself is shortened, not only the output.
    EXPECT_EQ(contours[0].size(), c.kept);
    EXPECT_EQ(pos.size(), c.kept);
  }
}

TEST(Triangulator, IndicesStartAtTheExistingPositions) {
  // Existing contents, with -1 marking the old positions, must stay in place and offset the new
  // indices.
  std::vector<glm::vec2> pos(100, glm::vec2(-1));
  std::vector<unsigned int> idx{7, 8, 9};
  Contours contours{square(0, 0, 10), square(2, 2, 2)};
  EXPECT_EQ(Triangulator().triangulate(contours, pos, idx), 8);
  ASSERT_EQ(pos.size(), 108u);
  // Skips the three indices that were already there.
  std::set<unsigned int> used(idx.begin() + 3, idx.end());
  EXPECT_EQ(*used.begin(), 100u);
  EXPECT_EQ(*used.rbegin(), 107u);
  EXPECT_EQ(used.size(), 8u);
  // Each index names the position that holds that point.
  std::vector<glm::vec2> expected = square(0, 0, 10);
  for (auto p : square(2, 2, 2)) expected.push_back(p);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(pos[100 + i], expected[i]);
  // The 2 by 2 hole leaves 100 - 4 = 96.
  EXPECT_DOUBLE_EQ(area(pos, std::vector<unsigned int>(idx.begin() + 3, idx.end())), 96);
}

TEST(Triangulator, FailuresLogAndAppendNothing) {
  struct Case {
    const char* name;
    Contours contours;
    const char* line;
  };
  std::vector<glm::vec2> big;
  // One point over the 10016 limit, on a circle so the outline is otherwise valid.
  for (int i = 0; i < 10017; ++i) {
    const double a = 2 * M_PI * i / 10017;
    big.push_back({float(1000 * std::cos(a)), float(1000 * std::sin(a))});
  }
  const Case cases[] = {
      {"outline collapsing to two points", {{{0, 0}, {10, 0}, {10.00001f, 0}}},
       "[error] Triangulator received initial shape of less than 3 points\n"},
      {"no contours", {}, "[error] Triangulator received initial shape of less than 3 points\n"},
      {"short hole", {square(0, 0, 10), {{1, 1}, {2, 2}}},
       "[error] Triangulator received another shape that wasn't valid\n"},
      {"over the point limit", {big}, "[error] Triangulator refused a shape of 10017 points (at most 10016)\n"},
      {"crossing edges", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, "[error] Triangulator refused a shape: edges cross\n"},
      {"not finite", {{{0, 0}, {INFINITY, 0}, {0, 10}}},
       "[error] Triangulator refused a shape: a point is not finite\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Contours contours = c.contours;
    // Three entries each, so the checks below prove that a failure neither appends nor removes
    // anything.
    std::vector<glm::vec2> pos(3);
    std::vector<unsigned int> idx(3);
    testsupport::LogCapture log;
    EXPECT_EQ(Triangulator().triangulate(contours, pos, idx), 0);
    EXPECT_EQ(log.text(), c.line);
    EXPECT_EQ(pos.size(), 3u);
    EXPECT_EQ(idx.size(), 3u);
  }
}

TEST(Triangulator, AcceptsExactlyTheLimit) {
  std::vector<glm::vec2> circle;
  for (int i = 0; i < 10016; ++i) {
    const double a = 2 * M_PI * i / 10016;
    circle.push_back({float(1000 * std::cos(a)), float(1000 * std::sin(a))});
  }
  Contours contours{circle};
  std::vector<glm::vec2> pos;
  std::vector<unsigned int> idx;
  EXPECT_EQ(Triangulator().triangulate(contours, pos, idx), 10016);
  // A plain outline of n points gives n - 2 triangles: 10016 - 2 = 10014.
  EXPECT_EQ(idx.size(), 10014u * 3);
}
