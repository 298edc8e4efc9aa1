/*
 * Checks SVG loading end to end: each test writes a body wrapped in an svg root into a temporary
 * file, loads it with SVGDoc, then inspects the tree of groups and shapes or the triangle mesh
 * built from it. shape(n) flattens the tree depth first so tests can address shapes in document
 * order, and triangles() returns the parallel position, colour and index lists that getTriangles
 * fills. Reading problems are checked through captured log text, and the last test repeats parsing
 * under a comma-decimal locale.
 */
#include "framework/graphics/SvgDoc.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

#include "framework/graphics/RoundedRect.h"
#include "framework/graphics/SvgGroup.h"
#include "framework/graphics/SvgShape.h"
#include "support/ScopedLocale.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

namespace {

// Loads SVG text through a file, as the icons are loaded.
class SvgDocTest : public ::testing::Test {
 protected:
  // Writes doc.svg in the temporary folder with both namespace declarations and the given viewBox,
  // then loads that path into the fixture's doc; every call overwrites the same file and loads
  // into the same doc member.
  bool load(const std::string& body, const std::string& viewBox = "0 0 100 100") {
    const std::string path = folder.path() + "/doc.svg";
    // The temporary ofstream is flushed and closed at the end of this full expression, so the file
    // is complete before load reads it.
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                        << "viewBox=\"" << viewBox << "\">" << body << "</svg>";
    return doc.load(path);
  }
  // The n-th shape under the root (groups walked depth first).
  SVGShape& shape(std::size_t n) {
    std::vector<SVGShape*> all;
    collect(*doc.root, all);
    // Collects afresh on every call; EXPECT_LT reports a bad index, and at() then throws instead
    // of reading past the end.
    EXPECT_LT(n, all.size());
    return *all.at(n);
  }
  // Recurses into any child that is an SVGGroup and static_casts every other child to SVGShape, so
  // leaves come out in document order, depth first.
  static void collect(SVGGroup& g, std::vector<SVGShape*>& out) {
    for (auto& child : g.children) {
      if (auto* group = dynamic_cast<SVGGroup*>(child.get())) {
        collect(*group, out);
      } else {
        out.push_back(static_cast<SVGShape*>(child.get()));
      }
    }
  }
  // The three outputs of getTriangles: one colour per position, and indices into positions, three
  // per triangle.
  struct Mesh {
    std::vector<glm::vec2> positions;
    std::vector<glm::vec4> colors;
    std::vector<unsigned int> indices;
  };
  Mesh triangles() {
    Mesh m;
    doc.getTriangles(m.positions, m.colors, m.indices);
    return m;
  }

  testsupport::TempFolder folder;
  SVGDoc doc;
};

// Compares each RGBA channel within 1e-6, because colours come from byte/255 divisions and opacity
// products that are not exact in float; the channel number tags any failure.
void expectColor(glm::vec4 c, glm::vec4 expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], expected[i], 1e-6) << "channel " << i;
}

}  // namespace

TEST_F(SvgDocTest, ViewBoxGivesTheSizeAndScaleMultipliesIt) {
  ASSERT_TRUE(load("<rect x=\"10\" y=\"0\" width=\"5\" height=\"5\" fill=\"#ffffff\"/>", "3 4 50 20"));
  EXPECT_EQ(doc.viewBox, glm::vec4(3, 4, 50, 20));
  EXPECT_EQ(doc.width, 50);
  EXPECT_EQ(doc.height, 20);
  // scale(2) multiplies both the document size and the shape points: the rect's first corner (10,
  // 0) becomes (20, 0).
  doc.scale(2);
  EXPECT_EQ(doc.width, 100);
  EXPECT_EQ(doc.height, 40);
  // The viewBox origin is not applied; the scale is.
  EXPECT_EQ(shape(0).contours[0][0], glm::vec2(20, 0));
}

// A plain rect gives its four corners from (x, y) round to (x, y + height); with rx the contour
// must equal the rounded-rect helper's output for the same rectangle.
TEST_F(SvgDocTest, RectanglesWithAndWithoutRoundedCorners) {
  ASSERT_TRUE(load("<rect x=\"1\" y=\"2\" width=\"30\" height=\"20\"/>"
                   "<rect x=\"1\" y=\"2\" width=\"30\" height=\"20\" rx=\"4\"/>"));
  const auto& square = shape(0);
  EXPECT_TRUE(square.closed);
  EXPECT_EQ(square.contours[0], (std::vector<glm::vec2>{{1, 2}, {31, 2}, {31, 22}, {1, 22}}));
  std::vector<glm::vec2> rounded;
  getRoundedRectVerts(Rectf(1, 2, 30, 20), 4, rounded);
  // The expected contour is the helper's output without its last two vertices, leaving 79 points.
  rounded.resize(rounded.size() - 2);
  EXPECT_TRUE(shape(1).closed);
  EXPECT_EQ(shape(1).contours[0], rounded);
  EXPECT_EQ(rounded.size(), 79u);
}

// Each case gives the expected point count and the x of the first point, which sits at angle 0,
// that is (cx + rx, cy): (50 + 10, 50) for r = 10 and (50 + 15, 50) for the ellipse. Radius 1 or 0
// collapses to a single point.
TEST_F(SvgDocTest, CirclesAndEllipsesFollowTheirCircumference) {
  struct Case {
    const char* element;
    std::size_t points;
    float firstX;  // the point at angle 0
  };
  const Case cases[] = {
      {"<circle cx=\"50\" cy=\"50\" r=\"10\"/>", 84, 60},
      {"<circle cx=\"50\" cy=\"50\" r=\"1.5\"/>", 9, 51.5f},
      {"<circle cx=\"50\" cy=\"50\" r=\"1\"/>", 1, 51},
      {"<circle cx=\"50\" cy=\"50\" r=\"0\"/>", 1, 50},
      {"<ellipse cx=\"50\" cy=\"50\" rx=\"15\" ry=\"5\"/>", 84, 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // Each iteration rewrites the file and loads it again; the checks assume shape(0) is then this
    // case's element.
    ASSERT_TRUE(load(c.element));
    ASSERT_EQ(shape(0).contours.size(), 1u);
    EXPECT_EQ(shape(0).contours[0].size(), c.points);
    EXPECT_EQ(shape(0).contours[0][0], glm::vec2(c.firstX, 50));
    EXPECT_TRUE(shape(0).closed);
  }
  // r = 1.5: steps of a quarter turn, the last one just short of the start.
  ASSERT_TRUE(load("<circle cx=\"0\" cy=\"0\" r=\"1.5\"/>"));
  const auto& ring = shape(0).contours[0];
  // Index 2 lies at (0, 1.5) and index 8 within 1e-5 of (1.5, 0), so the nine points go once
  // round, turning from +x toward +y.
  EXPECT_NEAR(ring[2].x, 0, 1e-5);
  EXPECT_NEAR(ring[2].y, 1.5, 1e-5);
  EXPECT_NEAR(ring[8].x, 1.5, 1e-5);
  EXPECT_NEAR(ring[8].y, 0, 1e-5);
}

// tri ends on its start point, so that point is not repeated and the shape is marked closed. open
// ends elsewhere and stays open. curve mixes lines and a cubic, and holed has two M moves and so
// two contours.
TEST_F(SvgDocTest, PathsReadMovesLinesAndCurves) {
  ASSERT_TRUE(load("<path id=\"tri\" d=\"M0,0 L10,0 L10,10 L0,0\" stroke=\"#ffffff\"/>"
                   "<path id=\"open\" d=\"M0,0 L10,0 L10,10\" stroke=\"#ffffff\"/>"
                   "<path id=\"curve\" d=\"M10,10 L90,10 C90,50 50,90 10,90 L10,10\"/>"
                   "<path id=\"holed\" d=\"M0,0 L10,0 L10,10 L0,10 M2,2 L2,4 L4,4\"/>"));
  EXPECT_TRUE(shape(0).closed);
  EXPECT_EQ(shape(0).contours[0], (std::vector<glm::vec2>{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_FALSE(shape(1).closed);
  EXPECT_EQ(shape(1).contours[0].size(), 3u);
  // The curve's end points lie 113.1 apart: one point per unit of that
  // distance, the end point included (and the start not repeated).
  const auto& curve = shape(2).contours[0];
  EXPECT_TRUE(shape(2).closed);
  // The cubic runs from (90,10) to (10,90), a span of sqrt(80² + 80²) ≈ 113.14, which rounds up to
  // 114 points. The two points before it come first, and the final L back to (10,10) is not
  // repeated, so the contour holds 2 + 114 points.
  const std::size_t curvePoints = static_cast<std::size_t>(std::ceil(std::sqrt(80.0f * 80 + 80 * 80))) ;
  EXPECT_EQ(curve.size(), 2 + curvePoints);
  EXPECT_EQ(curve[2 + curvePoints - 1], glm::vec2(10, 90));
  EXPECT_EQ(shape(3).contours.size(), 2u);
  // Strokes: an open line of 3 points gives 6 vertices, a closed one 8.
  const auto mesh = triangles();
  EXPECT_EQ(mesh.positions.size(), 8u + 6u);
  EXPECT_EQ(mesh.colors.size(), mesh.positions.size());
}

// points are read as x y pairs in order. polygon marks the contour closed and polyline leaves it
// open, and neither repeats the first point.
TEST_F(SvgDocTest, PointListsReadPairs) {
  ASSERT_TRUE(load("<polygon points=\"10 20 30 40 50 10\"/><polyline points=\"1 2 3 4\"/>"));
  EXPECT_TRUE(shape(0).closed);
  EXPECT_EQ(shape(0).contours[0], (std::vector<glm::vec2>{{10, 20}, {30, 40}, {50, 10}}));
  EXPECT_FALSE(shape(1).closed);
  EXPECT_EQ(shape(1).contours[0], (std::vector<glm::vec2>{{1, 2}, {3, 4}}));
}

TEST_F(SvgDocTest, GroupPaintIsInherited) {
  ASSERT_TRUE(load("<g fill=\"#ff0000\" fill-opacity=\"0.5\" opacity=\"0.5\">"
                   "  <rect width=\"10\" height=\"10\"/>"
                   "  <rect width=\"10\" height=\"10\" fill=\"#0000ff\"/>"
                   "  <g fill=\"none\"><rect width=\"10\" height=\"10\"/></g>"
                   "  <g stroke=\"#00ff00\" stroke-width=\"3\"><rect width=\"10\" height=\"10\"/></g>"
                   "</g>"));
  // An inherited fill keeps the group's fill-opacity: opacity 0.5 times fill-opacity 0.5 gives
  // alpha 0.25.
  EXPECT_TRUE(shape(0).hasFill);
  expectColor(shape(0).fillColor, {1, 0, 0, 0.25f});
  // Its own fill stays; the group's opacity applies, its fill-opacity not.
  expectColor(shape(1).fillColor, {0, 0, 1, 0.5f});
  // fill="none" on an inner group clears hasFill for its rectangle even though the outer group
  // sets red.
  EXPECT_FALSE(shape(2).hasFill);
  // Stroke colour and width come from the inner group, and the outer opacity 0.5 still scales the
  // stroke alpha.
  EXPECT_TRUE(shape(3).hasStroke);
  expectColor(shape(3).strokeColor, {0, 1, 0, 0.5f});
  EXPECT_EQ(shape(3).strokeWidth, 3);
}

// Worked alphas: fill 0.5 × opacity 0.5 = 0.25 and stroke 0.8 × 0.5 = 0.4. A shape's own
// fill="none" keeps hasFill true with an all-zero colour, unlike none on a group in the test
// above.
TEST_F(SvgDocTest, ShapePaintAttributes) {
  ASSERT_TRUE(load("<rect width=\"1\" height=\"1\" fill=\"#336699\" fill-opacity=\"0.5\" stroke=\"#000000\" "
                   "stroke-opacity=\"0.8\" opacity=\"0.5\" stroke-width=\"2\"/>"
                   "<rect width=\"1\" height=\"1\" fill=\"none\"/>"));
  expectColor(shape(0).fillColor, {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 0.25f});
  expectColor(shape(0).strokeColor, {0, 0, 0, 0.4f});
  EXPECT_EQ(shape(0).strokeWidth, 2);
  EXPECT_TRUE(shape(1).hasFill);
  expectColor(shape(1).fillColor, {0, 0, 0, 0});
}

// Both shapes must agree: a group's translate around a child's rotate equals one attribute listing
// translate then rotate. rotate(90) takes (1,0) to (0,1) and the translate gives (10,21), while
// (0,0) goes to (10,20).
TEST_F(SvgDocTest, TransformsComposeDownTheTree) {
  ASSERT_TRUE(load("<g transform=\"translate(10,20)\">"
                   "  <polyline points=\"1 0 0 0\" transform=\"rotate(90)\"/>"
                   "</g>"
                   "<polyline points=\"1 0 0 0\" transform=\"translate(10,20) rotate(90)\"/>"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(shape(i).contours[0][0].x, 10, 1e-5);
    EXPECT_NEAR(shape(i).contours[0][0].y, 21, 1e-5);
    EXPECT_NEAR(shape(i).contours[0][1].x, 10, 1e-5);
    EXPECT_NEAR(shape(i).contours[0][1].y, 20, 1e-5);
  }
}

TEST_F(SvgDocTest, UseCopiesADefinedShape) {
  ASSERT_TRUE(load("<defs><rect id=\"box\" width=\"4\" height=\"4\" fill=\"#00ff00\" stroke=\"#ffffff\"/></defs>"
                   "<g transform=\"translate(100,0)\" fill=\"#ff0000\">"
                   "  <use xlink:href=\"#box\" transform=\"translate(0,50)\"/>"
                   "  <use xlink:href=\"#box\" fill=\"#0000ff\" opacity=\"0.5\"/>"
                   "</g>"));
  // The defs entry is keyed by the bare id, without the '#' used in the href.
  ASSERT_EQ(doc.defs.count("box"), 1u);
  // Moved by its own transform and the group's.
  EXPECT_EQ(shape(0).contours[0][0], glm::vec2(100, 50));
  // Without its own fill attribute the copy takes the group's fill.
  expectColor(shape(0).fillColor, {1, 0, 0, 1});
  // A fill on the use itself overrides the group's red, and its opacity 0.5 sets the copy's alpha.
  // The box's own green fill is taken by neither copy.
  expectColor(shape(1).fillColor, {0, 0, 1, 0.5f});
  // With no transform of its own, the second copy moves only by the group's (100, 0).
  EXPECT_EQ(shape(1).contours[0][0], glm::vec2(100, 0));
  // The definition itself is untouched and not drawn.
  EXPECT_EQ(doc.defs["box"]->contours[0][0], glm::vec2(0, 0));
}

// Mesh order follows the shapes, with a shape's fill vertices before its stroke's: colour 4 starts
// the blue stroke and colour 14 the green triangle.
TEST_F(SvgDocTest, FillsAndStrokesMakeParallelLists) {
  ASSERT_TRUE(load("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\" stroke=\"#0000ff\"/>"
                   "<polygon points=\"20 0 30 0 30 10\" fill=\"#00ff00\"/>"));
  const auto mesh = triangles();
  // Square fill 4, its closed stroke 10, triangle fill 3.
  ASSERT_EQ(mesh.positions.size(), 17u);
  ASSERT_EQ(mesh.colors.size(), 17u);
  // 6 indices for the square fill (two triangles), 24 for the closed stroke's 10 vertices, and 3
  // for the triangle.
  EXPECT_EQ(mesh.indices.size(), 6u + 24u + 3u);
  expectColor(mesh.colors[0], {1, 0, 0, 1});
  expectColor(mesh.colors[4], {0, 0, 1, 1});
  expectColor(mesh.colors[14], {0, 1, 0, 1});
  // Indices 30 to 32 are the triangle's and must point at its vertices 14 to 16, so each shape's
  // indices are offset by the vertices emitted before it.
  for (unsigned int i = 30; i < 33; ++i) EXPECT_GE(mesh.indices[i], 14u);
  for (unsigned int index : mesh.indices) EXPECT_LT(index, 17u);
}

// The log is captured across both load and triangles(), so a message from either step counts, but
// each case must produce exactly its one line.
TEST_F(SvgDocTest, ReadingProblemsAreLogged) {
  struct Case {
    const char* body;
    const char* line;
  };
  const Case cases[] = {
      {"<foo/>", "[error] ERROR: don't know how to parse foo\n"},
      {"<rect width=\"1\" height=\"1\" fill=\"red\"/>", "[error] ERROR: color does not have a # 'red'\n"},
      {"<use/>", "[error] ERROR: use without href\n"},
      {"<path id=\"p\" d=\"M0,0 l10,0\" fill=\"#ffffff\"/>", "[error] ERROR: shape 'p', 0 with less than 3 points\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    testsupport::LogCapture log;
    // Unknown elements, colours without '#', a use without href and a too-short path all still
    // load; only the log records them.
    ASSERT_TRUE(load(c.body));
    triangles();
    EXPECT_EQ(log.text(), c.line);
  }
  testsupport::LogCapture log;
  // An unterminated tag makes load fail. Only the fixed parts of the message are checked, around
  // the parser's description and character position.
  EXPECT_FALSE(load("<rect"));
  EXPECT_NE(log.text().find("[error] ERROR: could not load svg - pu_gi says "), std::string::npos);
  EXPECT_NE(log.text().find(" - at character "), std::string::npos);
}

// getLines emits each segment as a pair of end points: the open polyline (0,0)-(1,0)-(1,1) gives
// two pairs and no closing one, the single-point circle adds nothing, and the foo element,
// reported as shape 'x', logs that it has no points.
TEST_F(SvgDocTest, LinesOfShapes) {
  {
    // Scoped to this block so the load's own messages stay out of the capture checked below.
    testsupport::LogCapture quiet;  // the unknown element
    ASSERT_TRUE(load("<polyline id=\"a\" points=\"0 0 1 0 1 1\"/><circle id=\"dot\" r=\"0\"/><foo id=\"x\"/>"));
  }
  std::vector<glm::vec2> lines;
  testsupport::LogCapture log;
  doc.root->getLines(lines);
  EXPECT_EQ(lines, (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(log.text(), "[error] ERROR: shape 'x' with no points\n");
}

TEST(SVGShape, PlainTransformsOfTheInterface) {
  SVGShape s;
  s.contours = {{{1, 0}, {2, 0}, {2, 3}}};
  s.strokeWidth = 2;
  // x and y scale separately, so (2,3) becomes (4,9), and strokeWidth 2 becomes 6.
  s.scale(2, 3);
  EXPECT_EQ(s.contours[0][2], glm::vec2(4, 9));
  EXPECT_EQ(s.strokeWidth, 6);
  // flipX negates x and reverses the point order: (2,0),(4,0),(4,9) becomes (-4,9),(-4,0),(-2,0).
  s.flipX();
  EXPECT_EQ(s.contours[0], (std::vector<glm::vec2>{{-4, 9}, {-4, 0}, {-2, 0}}));
  s.translate(4, 0);
  // After translate(4,0) the points are (0,9),(0,0),(2,0). A quarter turn maps (x, y) to (y, -x),
  // giving (9,0) and (0,-2) below.
  s.rotate(static_cast<float>(M_PI / 2));
  // (x, y) -> (x cos a + y sin a, -x sin a + y cos a)
  EXPECT_NEAR(s.contours[0][0].x, 9, 1e-5);
  EXPECT_NEAR(s.contours[0][0].y, 0, 1e-5);
  EXPECT_NEAR(s.contours[0][2].x, 0, 1e-5);
  EXPECT_NEAR(s.contours[0][2].y, -2, 1e-5);
}

// A host may run under a locale whose decimal mark is a comma: the file's
// numbers keep their fractions all the same.
TEST_F(SvgDocTest, FractionsSurviveACommaDecimalLocale) {
  // Tests whether a comma locale could be set up; when it can't, the test is skipped, not failed.
  const auto comma = testsupport::ScopedLocale::commaDecimal();
  if (!comma) GTEST_SKIP() << "localedef could not compile a comma-decimal locale";
  // Confirms the C library now uses a comma as its decimal mark, so a parser using
  // locale-dependent conversion would lose the fractions below.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  ASSERT_TRUE(load("<g transform=\"translate(0.5,0.25)\">"
                   "<path d=\"M83.26,1.5 L10.75,0.125 L2.5,20.5\" stroke=\"#ffffff\" stroke-width=\"1.5\" "
                   "opacity=\"0.5\"/></g>"
                   "<polygon points=\"10.5 20.25 30.75 40.5 50.125 10.5\" fill=\"#ff0000\" fill-opacity=\"0.75\"/>"
                   "<circle cx=\"2.5\" cy=\"3.5\" r=\"1.5\" fill=\"#ffffff\"/>"));
  // Each path point is moved by the group's translate(0.5, 0.25): 83.26 + 0.5 = 83.76 and 1.5 +
  // 0.25 = 1.75.
  EXPECT_EQ(shape(0).contours[0],
            (std::vector<glm::vec2>{{83.76f, 1.75f}, {11.25f, 0.375f}, {3.0f, 20.75f}}));
  EXPECT_EQ(shape(0).strokeWidth, 1.5f);
  expectColor(shape(0).strokeColor, {1, 1, 1, 0.5f});
  EXPECT_EQ(shape(1).contours[0], (std::vector<glm::vec2>{{10.5f, 20.25f}, {30.75f, 40.5f}, {50.125f, 10.5f}}));
  expectColor(shape(1).fillColor, {1, 0, 0, 0.75f});
  // Nine points a quarter turn apart on a circle of radius 1.5 about (2.5, 3.5).
  ASSERT_EQ(shape(2).contours[0].size(), 9u);
  // The first point is at angle 0: 2.5 + 1.5 = 4.0 on the centre's y of 3.5.
  EXPECT_NEAR(shape(2).contours[0][0].x, 4.0f, 1e-5);
  EXPECT_NEAR(shape(2).contours[0][0].y, 3.5f, 1e-5);
}
