/*
 * Tests the polygon triangulator by pushing each contour's points, outline first and holes after,
 * closing each contour with addEdge and then calling triangulate. Accepted shapes are checked four
 * ways: the triangles' signed areas sum to a closed-form or shoelace area, each triangle has
 * positive area, each corner is a pushed point found again through its tags, and random samples
 * are covered by exactly one triangle inside the shape and by none outside. Refused shapes are
 * checked for their status and an empty triangle list. Two tests follow the work budget that
 * triangulate draws down.
 */
#include "platform/triangulation/PolygonTriangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using triangulation::PolygonTriangulator;
using Status = PolygonTriangulator::Status;

namespace {

// Test coordinates are doubles. run rounds them to float when pushing, and the checks compare
// against the same rounding.
struct P {
  double x, y;
};
using Contour = std::vector<P>;
using Shape = std::vector<Contour>;  // outline, then holes

// Corners start at (x, y) and run counterclockwise with y pointing up. reversed gives the
// clockwise form of any contour.
Contour rect(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

Contour reversed(Contour c) { return Contour(c.rbegin(), c.rend()); }

// Rectangle whose edges are split into `n` collinear steps each.
Contour rectWithRuns(double x, double y, double w, double h, int n) {
  // Each side contributes n points: its starting corner and n - 1 collinear ones, so the contour
  // has 4n points. With w = 30 and n = 15 the bottom side steps by 2.
  Contour c;
  for (int i = 0; i < n; ++i) c.push_back({x + w * i / n, y});
  for (int i = 0; i < n; ++i) c.push_back({x + w, y + h * i / n});
  for (int i = 0; i < n; ++i) c.push_back({x + w - w * i / n, y + h});
  for (int i = 0; i < n; ++i) c.push_back({x, y + h - h * i / n});
  return c;
}

// A comb: a base bar 100 wide and 10 high with `teeth` teeth 2 wide and 50
// long spaced 4 apart. Area 100 * 10 + teeth * 2 * 50.
Contour comb(int teeth) {
  // Starts at the base's bottom-left corner and adds teeth from right to left so the contour keeps
  // one winding. Tooth t spans x from 4t + 2 to 4t + 4, so 20 teeth end at x = 82, inside the
  // 100-wide base.
  Contour c{{0, 0}, {100, 0}, {100, 10}};
  for (int t = teeth - 1; t >= 0; --t) {
    const double x = 4.0 * t + 2;
    c.push_back({x + 2, 10});
    c.push_back({x + 2, 60});
    c.push_back({x, 60});
    c.push_back({x, 10});
  }
  c.push_back({0, 10});
  return c;
}

// Copies the status, triangles and points out of the triangulator so the checks can run after it
// is gone.
struct Result {
  Status status;
  std::vector<std::array<int, 3>> triangles;
  std::vector<PolygonTriangulator::Point> points;
};

// Tags each point with its index in its contour and with the contour's index;
// expectCornersArePushedPoints relies on this to find every corner's source. addEdge follows each
// contour to close it, and results are read only after triangulate. The default capacity matches
// the largest contour in these tests.
Result run(const Shape& shape, std::size_t capacity = 10016) {
  PolygonTriangulator kit(capacity);
  for (std::size_t c = 0; c < shape.size(); ++c) {
    for (std::size_t i = 0; i < shape[c].size(); ++i) {
      kit.pushPoint(static_cast<float>(shape[c][i].x), static_cast<float>(shape[c][i].y), static_cast<int>(i),
                    static_cast<int>(c));
    }
    kit.addEdge();
  }
  Result r;
  r.status = kit.triangulate();
  r.triangles = kit.triangles();
  r.points = kit.points();
  return r;
}

double triangleArea(const Result& r, const std::array<int, 3>& t) {
  const auto &a = r.points[t[0]], &b = r.points[t[1]], &c = r.points[t[2]];
  // Signed area in double from the float corners. It is positive for counterclockwise corners, so
  // a clockwise triangle would subtract from coveredArea.
  return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

double coveredArea(const Result& r) {
  double sum = 0;
  for (const auto& t : r.triangles) sum += triangleArea(r, t);
  return sum;
}

// Even-odd ray cast to the right of (x, y). An edge counts only when its ends lie strictly on
// opposite sides of y, so horizontal edges are skipped and the division never has a zero
// denominator. j starts at the last vertex to close the contour.
bool insideContour(const Contour& c, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
    if ((c[i].y > y) != (c[j].y > y) && x < (c[j].x - c[i].x) * (y - c[i].y) / (c[j].y - c[i].y) + c[i].x) in = !in;
  }
  return in;
}

// Inside means inside the outline and outside every hole.
bool insideShape(const Shape& s, double x, double y) {
  if (!insideContour(s[0], x, y)) return false;
  for (std::size_t h = 1; h < s.size(); ++h) {
    if (insideContour(s[h], x, y)) return false;
  }
  return true;
}

int coverCount(const Result& r, double x, double y) {
  int n = 0;
  for (const auto& t : r.triangles) {
    const auto &a = r.points[t[0]], &b = r.points[t[1]], &c = r.points[t[2]];
    // Three edge cross products. A point counts only when all three share a strict sign, so either
    // winding is accepted and a point on an edge counts for no triangle.
    const double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
    const double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
    if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)) ++n;
  }
  return n;
}

// Random points of the bounding box: inside the shape each lies in exactly
// one triangle, outside it in none (points on borders are unlikely).
void expectCovers(const Shape& s, const Result& r, int samples = 400) {
  // Samples are drawn from the outline's bounding box.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const auto& p : s[0]) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // A fixed seed makes a failing sample reproducible from its printed coordinates.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ux(minX, maxX), uy(minY, maxY);
  for (int i = 0; i < samples; ++i) {
    // The small shift moves a sample drawn at exactly minX or minY off the box's lower edges.
    const double x = ux(rng) + 1e-7, y = uy(rng) + 1e-7;
    // ASSERT stops at the first mismatch, so one bad triangulation prints one location rather than
    // hundreds.
    ASSERT_EQ(coverCount(r, x, y), insideShape(s, x, y) ? 1 : 0) << "at " << x << ", " << y;
  }
}

void expectCornersArePushedPoints(const Shape& s, const Result& r) {
  for (const auto& t : r.triangles) {
    // tagB is the contour index and tagA the point index within it, as run sets them. The
    // coordinates must equal the float-rounded input exactly, so every corner must be one of the
    // input points.
    for (int corner : t) {
      ASSERT_GE(corner, 0);
      ASSERT_LT(corner, static_cast<int>(r.points.size()));
      const auto& p = r.points[corner];
      ASSERT_LT(p.tagB, static_cast<int>(s.size()));
      ASSERT_LT(p.tagA, static_cast<int>(s[p.tagB].size()));
      EXPECT_EQ(p.x, static_cast<float>(s[p.tagB][p.tagA].x));
      EXPECT_EQ(p.y, static_cast<float>(s[p.tagB][p.tagA].y));
    }
  }
}

struct AreaCase {
  std::string name;
  Shape shape;
  double area;  // closed form
};

}  // namespace

TEST(PolygonTriangulator, CoversExactlyTheOutlineLessTheHoles) {
  // 81 holes of 4 by 4 at a pitch of 10, so no two touch; the area is 10000 - 81 * 16 = 8704.
  Shape manyHoles{rect(0, 0, 100, 100)};
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) manyHoles.push_back(rect(5 + 10 * i, 5 + 10 * j, 4, 4));
  }
  // Each area is worked out by hand. The touching triangle (0,5), (3,3), (3,7) has base 4 and
  // height 3, giving 100 - 6. The comb with a base hole is 1000 + 10 * 100 for the comb, minus 50
  // * 6 = 300 for the hole. Several cases put vertices on other edges or at shared points, which
  // must still be accepted.
  const std::vector<AreaCase> cases{
      {"square", {rect(0, 0, 10, 10)}, 100},
      {"square reversed", {reversed(rect(0, 0, 10, 10))}, 100},
      {"square with hole", {rect(0, 0, 10, 10), rect(3, 3, 4, 4)}, 84},
      {"both reversed", {reversed(rect(0, 0, 10, 10)), reversed(rect(3, 3, 4, 4))}, 84},
      {"collinear runs", {rectWithRuns(0, 0, 30, 20, 15), rectWithRuns(10, 5, 10, 10, 7)}, 500},
      {"comb", {comb(20)}, 1000 + 20 * 100},
      {"hole touching outline edge", {rect(0, 0, 10, 10), {{10, 5}, {7, 3}, {7, 7}}}, 100 - 6},
      {"hole sharing outline corner", {rect(0, 0, 10, 10), {{10, 10}, {6, 8}, {8, 6}}}, 100 - 6},
      {"hole touching at left", {rect(0, 0, 10, 10), {{0, 5}, {3, 3}, {3, 7}}}, 100 - 6},
      {"two holes touching each other", {rect(0, 0, 20, 10), rect(2, 2, 6, 6), rect(8, 2, 6, 6)}, 200 - 72},
      {"81 holes", manyHoles, 10000 - 81 * 16},
      {"L shape", {{{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}}}, 100 + 75},
      {"hole in comb base", {comb(10), rect(20, 2, 50, 6)}, 1000 + 1000 - 300},
      {"hole touching both sides", {rect(0, 0, 10, 10), {{0, 5}, {5, 2}, {10, 5}, {5, 8}}}, 100 - 30},
      {"outline touching itself at a corner",
       {{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}},
       200},
      {"petals meeting at one point",
       {{{0, 0}, {10, -3}, {10, 3}, {0, 0}, {3, 10}, {-3, 10}, {0, 0}, {-10, 3}, {-10, -3}, {0, 0}, {-3, -10}, {3, -10}}},
       120},
      {"slit into the outline", {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {5, 10}, {0, 10}}}, 100},
      {"diagonally touching holes", {rect(0, 0, 20, 20), rect(5, 5, 5, 5), rect(10, 10, 5, 5)}, 350},
      {"hole against the outline's side", {rect(0, 0, 20, 20), rect(0, 5, 10, 5)}, 350},
      {"holes in a row on one line", {rect(0, 0, 40, 10), rect(2, 4, 2, 2), rect(10, 4, 2, 2), rect(20, 4, 2, 2)}, 388},
      {"hole corner on ray through outline vertex",
       {{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}}, {{2, 4}, {6, 5}, {2, 6}}},
       150 - 4},
      {"huge coordinates", {rect(-1e6, -1e6, 2e6, 2e6), rect(0, 0, 1e5, 1e5)}, 4e12 - 1e10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.shape);
    ASSERT_EQ(r.status, Status::Ok);
    // The tolerance is relative to the area, so the huge-coordinate case gets a matching absolute
    // slack.
    EXPECT_NEAR(coveredArea(r), c.area, c.area * 1e-9);
    // Strictly positive areas mean every triangle comes out counterclockwise and none is
    // degenerate, even when the input is given clockwise.
    for (const auto& t : r.triangles) EXPECT_GT(triangleArea(r, t), 0);
    expectCornersArePushedPoints(c.shape, r);
    expectCovers(c.shape, r);
  }
}

TEST(PolygonTriangulator, IrregularOutlinesMatchTheirShoelaceArea) {
  // A star and a spiral-like zigzag: their areas follow from the shoelace
  // formula, computed here independently.
  auto shoelace = [](const Contour& c) {
    // Shoelace: half the absolute sum of cross products of consecutive vertices, wrapping at the
    // end. The absolute value makes it independent of winding.
    double a = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      const P &p = c[i], &q = c[(i + 1) % c.size()];
      a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
  };
  Contour star;
  for (int i = 0; i < 200; ++i) {
    // The radius alternates between 100 and 20, giving 100 spikes.
    const double a = 2 * M_PI * i / 200, r = i % 2 ? 20 : 100;
    // Rounded to float as pushed, so the oracle sees the same points.
    star.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  Contour zigzag;
  // The bottom side zigzags between y = 0 and y = 10 at each integer x, then two points close the
  // shape along y = 50.
  for (int i = 0; i <= 100; ++i) zigzag.push_back({double(i), i % 2 ? 10.0 : 0.0});
  zigzag.push_back({100, 50});
  zigzag.push_back({0, 50});
  // A band wound in a spiral: half its corners reflex, ears only at its ends.
  Contour spiral;
  // The inner side runs outward at radius 10 + 3a and the outer side returns at 11.5 + 3a, a band
  // 1.5 wide. One turn adds about 18.8 to the radius, so the turns stay apart. There are 3000
  // points in all, within the default capacity.
  for (int k = 0; k < 1500; ++k) {
    const double a = k * 0.01, r = 10 + a * 3;
    spiral.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  for (int k = 1499; k >= 0; --k) {
    const double a = k * 0.01, r = 11.5 + a * 3;
    spiral.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  // The third shape puts a 10 by 10 square hole at the star's centre. Its corners are about 7.1
  // from the centre, inside the inner radius of 20.
  for (const auto& shape : {Shape{star}, Shape{zigzag}, Shape{star, rect(-5, -5, 10, 10)}, Shape{spiral}}) {
    const Result r = run(shape);
    ASSERT_EQ(r.status, Status::Ok);
    double expected = shoelace(shape[0]);
    for (std::size_t h = 1; h < shape.size(); ++h) expected -= shoelace(shape[h]);
    EXPECT_NEAR(coveredArea(r), expected, expected * 1e-9);
    expectCovers(shape, r, 200);
  }
}

// A simple polygon of n vertices triangulates into n - 2 triangles, so filling the capacity of
// 10016 gives 10014.
TEST(PolygonTriangulator, FillsACircleOfFullCapacity) {
  Contour circle;
  for (int i = 0; i < 10016; ++i) {
    const double a = 2 * M_PI * i / 10016;
    circle.push_back({500 * std::cos(a), 500 * std::sin(a)});
  }
  const Result r = run({circle});
  ASSERT_EQ(r.status, Status::Ok);
  EXPECT_EQ(r.triangles.size(), 10014u);
}

TEST(PolygonTriangulator, BridgesAThousandHoles) {
  Shape shape{rect(0, 0, 1000, 1000)};
  // 40 by 25 triangles of base 10 and height 10, each of area 50, at pitches of 24 and 39, so none
  // touches another or the outline.
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 25; ++j) shape.push_back({{5.0 + 24 * i, 5.0 + 39 * j}, {15.0 + 24 * i, 5.0 + 39 * j}, {10.0 + 24 * i, 15.0 + 39 * j}});
  }
  const Result r = run(shape);
  ASSERT_EQ(r.status, Status::Ok);
  // An absolute tolerance is used here against the expected 1e6 - 50000.
  EXPECT_NEAR(coveredArea(r), 1e6 - 1000 * 50, 1e-3);
  expectCovers(shape, r, 200);
}

TEST(PolygonTriangulator, RefusesBadInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    Shape shape;
    Status expected;
  };
  // A hole vertex beyond the outline, as (12,4) is here, counts as HoleOutside even though its
  // edges only meet the outline's side at x = 10. An empty or two-point contour is TooFewPoints.
  const std::vector<Case> cases{
      {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, Status::Crossing},
      {"petals crossing at one point",
       {{{0, 0}, {10, -3}, {10, 3}, {0, 0}, {-3, 10}, {3, 10}, {0, 0}, {-10, 3}, {-10, -3}, {0, 0}, {3, -10}, {-3, -10}}},
       Status::Crossing},
      {"hole crossing the outline", {rect(0, 0, 10, 10), rect(5, 5, 10, 2)}, Status::Crossing},
      {"crossing holes", {rect(0, 0, 20, 20), rect(2, 2, 6, 6), rect(5, 5, 6, 6)}, Status::Crossing},
      {"hole outside", {rect(0, 0, 10, 10), rect(20, 20, 2, 2)}, Status::HoleOutside},
      {"hole inside a hole", {rect(0, 0, 20, 20), rect(2, 2, 10, 10), rect(4, 4, 2, 2)}, Status::HoleOutside},
      {"hole poking out at a vertex", {rect(0, 0, 10, 10), {{10, 5}, {12, 4}, {10, 3}, {8, 4}}}, Status::HoleOutside},
      {"not a number", {{{0, 0}, {nan, 1}, {1, 1}}}, Status::NonFinite},
      {"infinite", {{{0, 0}, {inf, 1}, {1, 1}}}, Status::NonFinite},
      {"two points", {{{0, 0}, {1, 1}}}, Status::TooFewPoints},
      {"empty hole", {rect(0, 0, 10, 10), {}}, Status::TooFewPoints},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.shape);
    EXPECT_EQ(r.status, c.expected);
    // A refused shape leaves no triangles behind.
    EXPECT_TRUE(r.triangles.empty());
  }
}

TEST(PolygonTriangulator, RefusesMorePointsThanItsCapacity) {
  PolygonTriangulator kit(5);
  // Exactly as many pushes as the capacity succeed; the sixth returns false.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(kit.pushPoint(float(i), float(i * i), i, 0));
  EXPECT_FALSE(kit.pushPoint(9, 9, 5, 0));
  kit.addEdge();
  // The refused push still makes triangulate report TooManyPoints for the whole input.
  EXPECT_EQ(kit.triangulate(), Status::TooManyPoints);
  EXPECT_TRUE(kit.triangles().empty());
}

TEST(PolygonTriangulator, RefusesPointsLeftOutsideAContour) {
  PolygonTriangulator kit(16);
  for (auto [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}}) kit.pushPoint(x, y, 0, 0);
  kit.addEdge();
  // This point is pushed after the last addEdge, leaving its contour unclosed.
  kit.pushPoint(0.5f, 0.5f, 0, 1);
  EXPECT_EQ(kit.triangulate(), Status::OpenContour);
}

TEST(PolygonTriangulator, DenseSelfCrossingInputFinishes) {
  // 10000 points scattered at random: thousands of crossings, refused
  // quickly rather than searched exhaustively.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1000);
  Contour noise;
  for (int i = 0; i < 10000; ++i) noise.push_back({u(rng), u(rng)});
  const Result r = run({noise});
  // Either refusal is accepted; the test only requires that triangulate returns.
  EXPECT_TRUE(r.status == Status::Crossing || r.status == Status::TooComplex);
}

TEST(PolygonTriangulator, RandomOutlinesWithHolesOnAGrid) {
  // Outlines on integer coordinates (so collinear and touching points are
  // common) with square and triangular holes in the cells of a grid near the
  // centre. With 8-unit holes in 10-unit cells and random offsets the holes
  // touch now and then; with 10-unit holes at no offset they share sides and
  // corners; with the outline on the grid's border the outer holes lie
  // against it.
  struct Variant {
    // size is the hole's edge length, maxOffset the largest random shift of a hole within its
    // cell, and gridOutline replaces the outline with the grid's own border.
    const char* name;
    double size;
    int maxOffset;
    bool gridOutline;
  };
  const Variant variants[] = {
      {"scattered", 8, 2, false},
      {"tiled", 10, 0, false},
      {"tiled against the outline", 10, 0, true},
  };
  std::mt19937 rng(11);
  auto shoelace = [](const Contour& c) {
    double a = 0;
    for (std::size_t i = 0; i < c.size(); ++i) a += c[i].x * c[(i + 1) % c.size()].y - c[(i + 1) % c.size()].x * c[i].y;
    return std::fabs(a) / 2;
  };
  for (const auto& v : variants) {
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(round));
      // n vertices on a circle at a random radius from 45 to 100, rounded to integers.
      const int n = std::uniform_int_distribution<int>(3, 120)(rng);
      std::uniform_real_distribution<double> radius(45, 100);
      Shape shape(1);
      for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = radius(rng);
        shape[0].push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
      }
      // Outlines with fewer than 8 vertices are replaced by a 100 by 100 square around the grid.
      if (n < 8) shape[0] = rect(-50, -50, 100, 100);
      // The 60 by 60 square is exactly the grid's extent from -30 to 30, so holes in the outer
      // cells lie against it.
      if (v.gridOutline) shape[0] = rect(-30, -30, 60, 60);
      std::uniform_int_distribution<int> cellKind(0, 3), offset(0, v.maxOffset);
      const double s = v.size;
      // Six by six cells of 10 units, covering -30 to 30 on each axis.
      for (int gx = -3; gx < 3; ++gx) {
        for (int gy = -3; gy < 3; ++gy) {
          const double x = gx * 10 + offset(rng), y = gy * 10 + offset(rng);
          // Kind 0 leaves the cell empty. The square and the first triangle are counterclockwise
          // and the last is reversed to clockwise, so holes of both windings appear together.
          switch (cellKind(rng)) {
            case 0: break;
            case 1: shape.push_back(rect(x, y, s, s)); break;
            case 2: shape.push_back({{x, y}, {x + s, y + s / 2}, {x, y + s}}); break;
            default: shape.push_back(reversed({{x, y}, {x + s, y}, {x + s / 2, y + s}})); break;
          }
        }
      }
      const Result r = run(shape);
      ASSERT_EQ(r.status, Status::Ok);
      double expected = shoelace(shape[0]);
      for (std::size_t h = 1; h < shape.size(); ++h) expected -= shoelace(shape[h]);
      // Integer coordinates keep the shoelace exact, so an absolute tolerance is used.
      EXPECT_NEAR(coveredArea(r), expected, 1e-6);
      expectCovers(shape, r, 150);
    }
  }
}

TEST(PolygonTriangulator, EdgesPiledAlongOneLineAreRefusedBeforeTheBudgetRunsOut) {
  // A zigzag of 4000 points back and forth along the x axis closed by one
  // point above it: no two edges cross strictly, but every end lies inside
  // hundreds of other edges. Splitting them all would take millions of
  // nodes; the clipper refuses instead, long before its budget is spent.
  Contour zigzag;
  // Odd k lands at k / 2 from the left and even k at 2000 - k / 2 from the right. Each edge
  // therefore spans most of the axis and overlaps nearly every other.
  for (int k = 0; k < 4000; ++k) zigzag.push_back({k % 2 != 0 ? k * 0.5 : 2000 - k * 0.5, 0});
  zigzag.push_back({0, 1});
  PolygonTriangulator kit(10016);
  for (std::size_t i = 0; i < zigzag.size(); ++i) {
    kit.pushPoint(static_cast<float>(zigzag[i].x), static_cast<float>(zigzag[i].y), static_cast<int>(i), 0);
  }
  kit.addEdge();
  std::int64_t budget = PolygonTriangulator::defaultBudget;
  // The budget is passed by reference and drawn down by the work done; more than half must remain
  // at the refusal.
  EXPECT_EQ(kit.triangulate(budget), Status::TooComplex);
  EXPECT_GT(budget, PolygonTriangulator::defaultBudget / 2);
  EXPECT_TRUE(kit.triangles().empty());
}

TEST(PolygonTriangulator, ASharedBudgetIsDrawnDownAndRefusesOnceSpent) {
  const Shape square{rect(0, 0, 10, 10)};
  PolygonTriangulator kit(16);
  for (std::size_t i = 0; i < square[0].size(); ++i) {
    kit.pushPoint(static_cast<float>(square[0][i].x), static_cast<float>(square[0][i].y), static_cast<int>(i), 0);
  }
  kit.addEdge();
  std::int64_t budget = 1000;
  EXPECT_EQ(kit.triangulate(budget), Status::Ok);
  EXPECT_EQ(kit.triangles().size(), 2u);
  // A square costs something, but far less than 1000.
  EXPECT_LT(budget, 1000);
  EXPECT_GT(budget, 0);
  // A spent budget refuses even a square, clears the earlier triangles and is not driven below
  // zero.
  budget = 0;
  EXPECT_EQ(kit.triangulate(budget), Status::TooComplex);
  EXPECT_TRUE(kit.triangles().empty());
  EXPECT_EQ(budget, 0);
}
