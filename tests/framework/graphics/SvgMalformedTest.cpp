// SVG files are outside input. Every file below must load (or be refused) in
// bounded time and memory, without a crash, a read past a buffer or an
// exception; run under AddressSanitizer to catch the reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "framework/graphics/SvgDoc.h"
#include "framework/graphics/SvgGroup.h"
#include "framework/graphics/SvgShape.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

namespace {

// Builds the same root wrapper as the loader tests, with a caller-chosen viewBox so cases can pass
// an empty or malformed one.
std::string svg(const std::string& body, const std::string& viewBox = "0 0 100 100") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"" +
         viewBox + "\">" + body + "</svg>";
}

// Concatenates n copies. reserve sizes the buffer once, which matters for the 100000-deep nesting.
std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Holds only sizes and flags, not the document, so it can be returned from the worker thread after
// the document is gone. indicesInRange starts true and is cleared by any index at or past the
// position count.
struct Outcome {
  bool loaded = false;
  std::size_t positions = 0, colors = 0, indices = 0;
  bool indicesInRange = true;
  bool threw = false;
};

// Runs the whole pipeline inside one try block: load, scale(2) only on success, then getTriangles
// even when loading failed, so an unloaded document is triangulated too. An exception of any type
// is recorded as threw, not propagated.
Outcome loadAndTriangulate(const std::string& path) {
  Outcome o;
  try {
    SVGDoc doc;
    o.loaded = doc.load(path);
    if (o.loaded) doc.scale(2);
    std::vector<glm::vec2> positions;
    std::vector<glm::vec4> colors;
    std::vector<unsigned int> indices;
    doc.getTriangles(positions, colors, indices);
    o.positions = positions.size();
    o.colors = colors.size();
    o.indices = indices.size();
    for (unsigned int i : indices) o.indicesInRange = o.indicesInRange && i < positions.size();
  } catch (...) {
    o.threw = true;
  }
  return o;
}

struct Case {
  std::string name;
  std::string text;
  bool loads = true;
};

std::vector<Case> malformedFiles() {
  // 100000 nested groups around one rect, far past the nesting cap tested below, so reading must
  // stop descending instead of following every level.
  std::string deep = repeat("<g>", 100000) + "<rect width=\"5\" height=\"5\" fill=\"#ffffff\"/>" + repeat("</g>", 100000);
  std::string manyCurves = "M0,0";
  // 200 cubics whose control points and end x alternate between ±1e30, so every span is enormous
  // and point counts per curve must be capped.
  for (int i = 0; i < 200; ++i) manyCurves += " C1e30,1e30 -1e30,1e30 " + std::to_string(i % 2 ? 1e30 : -1e30) + ",0";
  std::string bigPolygon;
  // 20000 points round a circle of radius 40 about (50, 50), written in to_string's fixed
  // notation, for the case named as over the triangulation limit.
  for (int i = 0; i < 20000; ++i) {
    const double a = 2 * M_PI * i / 20000;
    bigPolygon += std::to_string(50 + 40 * std::cos(a)) + " " + std::to_string(50 + 40 * std::sin(a)) + " ";
  }
  // Only the four inputs that are not an svg document expect load to fail; another root element
  // still loads. truncated ends inside an unclosed rect tag with no closing svg tag, and binary
  // bytes passes an explicit length of 10 so the leading NUL byte is kept. The use cycles case
  // links a to b to a and puts a use of c inside c itself.
  return {
      {"negative radius", svg("<circle cx=\"5\" cy=\"5\" r=\"-10\" fill=\"#ffffff\" stroke=\"#000000\"/>"
                              "<ellipse rx=\"-3\" ry=\"5\" fill=\"#ffffff\"/><ellipse rx=\"3\" ry=\"-5\"/>")},
      {"zero radius", svg("<circle r=\"0\" fill=\"#ffffff\" stroke=\"#000000\"/><ellipse rx=\"0\" ry=\"0\"/>")},
      {"huge radius", svg("<circle cx=\"5\" cy=\"5\" r=\"3e38\" fill=\"#ffffff\" stroke=\"#000000\"/>"
                          "<ellipse rx=\"3e38\" ry=\"3e38\" fill=\"#ffffff\"/>")},
      {"radius beyond float", svg("<circle r=\"1e39\" fill=\"#ffffff\"/><circle r=\"1e999\" fill=\"#ffffff\"/>")},
      {"non-finite radius", svg("<circle r=\"inf\" fill=\"#ffffff\"/><circle r=\"nan\" fill=\"#ffffff\"/>"
                                "<ellipse rx=\"-inf\" ry=\"NaN\" stroke=\"#ffffff\"/>")},
      {"huge coordinates", svg("<rect x=\"3e38\" y=\"-3e38\" width=\"3e38\" height=\"3e38\" fill=\"#ffffff\" "
                               "stroke=\"#000000\"/><polygon points=\"3e38 3e38 -3e38 3e38 0 -3e38\" fill=\"#ff0000\"/>")},
      {"non-finite coordinates", svg("<rect x=\"nan\" y=\"inf\" width=\"5\" height=\"5\" fill=\"#ffffff\"/>"
                                     "<polygon points=\"nan nan 1 1 2 0\" fill=\"#ffffff\" stroke=\"#000000\"/>")},
      {"curve spanning huge distances",
       svg("<path d=\"M-3e38,0 C0,3e38 0,-3e38 3e38,0 L0,5\" fill=\"#ffffff\" stroke=\"#000000\"/>")},
      {"many huge curves", svg("<path d=\"" + manyCurves + "\" fill=\"#ffffff\" stroke=\"#000000\"/>")},
      {"command before any move", svg("<path d=\"L10,10 L20,20 C1,1 2,2 3,3\" fill=\"#ffffff\" stroke=\"#000000\"/>")},
      {"curve missing its pairs", svg("<path d=\"M0,0 C10,10\" fill=\"#ffffff\"/><path d=\"M0,0 C1,1 2\"/>")},
      {"path tokens without pairs", svg("<path d=\"M10 10 L20 20 M , L, C,,, M1, L,1\" fill=\"#ffffff\" "
                                        "stroke=\"#000000\"/><path d=\"M\"/><path d=\"\"/><path d=\"   \"/>")},
      {"unknown use reference", svg("<use xlink:href=\"#nothing\"/><use xlink:href=\"\"/><use xlink:href=\"#\"/>"
                                    "<use xlink:href=\"nothing\"/>")},
      {"use cycles", svg("<defs><use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/>"
                         "<g id=\"c\"><use xlink:href=\"#c\"/></g></defs>"
                         "<use xlink:href=\"#a\"/><use xlink:href=\"#b\"/><use xlink:href=\"#c\"/>")},
      {"many uses of a big shape",
       svg("<defs><circle id=\"big\" r=\"1000\" fill=\"#ffffff\" stroke=\"#000000\"/></defs>" +
           repeat("<use xlink:href=\"#big\"/>", 2000))},
      {"malformed points lists", svg("<polygon points=\"1 2 3\" fill=\"#ffffff\" stroke=\"#000000\"/>"
                                     "<polygon points=\"1,2 3,4 5,6\" fill=\"#ffffff\"/><polygon points=\"\"/>"
                                     "<polyline points=\"   \" stroke=\"#000000\"/><polygon points=\"a b c d e f\" "
                                     "fill=\"#ffffff\"/>")},
      {"polygon over the triangulation limit", svg("<polygon points=\"" + bigPolygon + "\" fill=\"#ffffff\"/>")},
      {"self-crossing polygon", svg("<polygon points=\"0 0 10 10 10 0 0 10\" fill=\"#ffffff\"/>")},
      {"malformed transforms", svg("<g transform=\"translate(\"><rect width=\"1\" height=\"1\" transform=\"rotate\" "
                                   "fill=\"#ffffff\"/></g><g transform=\"translate(1e39,nan) rotate(inf)\">"
                                   "<rect width=\"1\" height=\"1\" fill=\"#ffffff\"/></g><g transform=\")(\"/>")},
      {"malformed viewBox", svg("<rect width=\"1\" height=\"1\"/>", "")},
      {"viewBox of words", svg("<rect width=\"1\" height=\"1\"/>", "a b c d")},
      {"viewBox beyond int", svg("<rect width=\"1\" height=\"1\"/>", "0 0 99999999999999999999 -99999999999999999999")},
      {"bad paint and opacity", svg("<rect width=\"1\" height=\"1\" fill=\"\" stroke=\"#\" opacity=\"nan\" "
                                    "fill-opacity=\"x\" stroke-width=\"1e39\"/><g fill=\"\" opacity=\"inf\">"
                                    "<rect width=\"1\" height=\"1\"/></g>")},
      {"deep nesting", svg(deep)},
      {"unknown elements", svg("<foo><bar/></foo><text>hello</text><rect/>")},
      {"not xml", "this is not an svg file", false},
      {"empty file", "", false},
      {"truncated", svg("<rect width=\"1\"").substr(0, 150), false},
      {"binary bytes", std::string("\x00\xff\xfe<svg\x01\x02", 10), false},
      {"another root element", "<html><rect width=\"5\" height=\"5\" fill=\"#ffffff\"/></html>"},
  };
}

}  // namespace

TEST(SvgMalformed, EveryFileLoadsOrIsRefusedSafely) {
  testsupport::TempFolder folder;
  for (const auto& c : malformedFiles()) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "/case.svg";
    // Binary mode writes the bytes exactly, including the NUL in the binary case.
    std::ofstream(path, std::ios::binary) << c.text;
    testsupport::LogCapture quiet;
    // launch::async forces a real thread, so wait_for times the actual run rather than a deferred
    // call.
    auto running = std::async(std::launch::async, loadAndTriangulate, path);
    // A hang cannot be recovered from: stop the program with a failure.
    if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "loading '" << c.name << "' did not finish";
      // _Exit ends the process without unwinding, because the stuck thread cannot be joined and
      // the future's destructor would block on it.
      std::_Exit(1);
    }
    const Outcome o = running.get();
    EXPECT_FALSE(o.threw);
    EXPECT_EQ(o.loaded, c.loads);
    // Whatever was left out, the mesh must stay consistent: one colour per position, every index
    // inside positions, and whole triangles only.
    EXPECT_EQ(o.positions, o.colors);
    EXPECT_TRUE(o.indicesInRange);
    EXPECT_EQ(o.indices % 3, 0u);
    // Bounded memory: a few times the document's point budget at most.
    EXPECT_LT(o.positions, 8 * SvgLimits::maxDocumentPoints);
  }
}

// Each faulty body must still load, and its message must appear somewhere in the log, with other
// lines allowed. The 70 nested groups pass the 64-level cap named in the last message.
TEST(SvgMalformed, FaultsAreReportedInTheLog) {
  testsupport::TempFolder folder;
  struct Case {
    std::string body;
    std::string line;
  };
  const Case cases[] = {
      {"<circle id=\"c\" r=\"-1\"/>", "ERROR: negative radius in shape 'c'"},
      {"<path id=\"p\" d=\"L1,1\"/>", "ERROR: a command before any move in the path of shape 'p'"},
      {"<path id=\"p\" d=\"M0,0 C1,1\"/>", "ERROR: a curve without its three x,y pairs in the path of shape 'p'"},
      {"<path id=\"p\" d=\"M0 0\"/>", "ERROR: a command without an x,y pair in the path of shape 'p'"},
      {"<use xlink:href=\"#none\"/>", "ERROR: use refers to no defined shape '#none'"},
      {"<polygon id=\"q\" points=\"1 2 3\"/>", "ERROR: odd number of coordinates in the points of shape 'q'"},
      {repeat("<g>", 70) + repeat("</g>", 70), "ERROR: svg groups nested deeper than 64, the rest is left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = folder.path() + "/case.svg";
    std::ofstream(path) << svg(c.body);
    testsupport::LogCapture log;
    SVGDoc doc;
    EXPECT_TRUE(doc.load(path));
    // The full log is printed on failure to show what was reported instead.
    EXPECT_NE(log.text().find("[error] " + c.line + "\n"), std::string::npos) << log.text();
  }
}

// Builds 80 levels, each holding a rectangle and then the next group, and walks down to count how
// many group levels were actually built.
TEST(SvgMalformed, NestingBeyondTheCapIsLeftOut) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/deep.svg";
  const std::string leaf = "<rect width=\"1\" height=\"1\"/>";
  std::ofstream(path) << svg(repeat("<g>" + leaf, 80) + repeat("</g>", 80));
  testsupport::LogCapture quiet;
  SVGDoc doc;
  ASSERT_TRUE(doc.load(path));
  // Groups 1 to 64 below the root are built, each with its rectangle.
  int depth = 0;
  // depth counts the root as well, hence the expected 1 + maxDepth.
  for (SVGGroup* g = doc.root.get(); g; ++depth) {
    SVGGroup* next = nullptr;
    for (auto& child : g->children) {
      // If a level held several groups, the walk follows the last one.
      if (auto* inner = dynamic_cast<SVGGroup*>(child.get())) next = inner;
    }
    g = next;
  }
  EXPECT_EQ(depth, 1 + SvgLimits::maxDepth);
}

// 2000 copies of a circle of radius 1000 would pass maxDocumentPoints. The expected outcome is
// that copies stop within the budget, after using more than half of it, with one log line.
TEST(SvgMalformed, PointBudgetBoundsUseCopies) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/uses.svg";
  std::ofstream(path) << svg("<defs><circle id=\"big\" r=\"1000\"/></defs>" + repeat("<use xlink:href=\"#big\"/>", 2000));
  testsupport::LogCapture log;
  SVGDoc doc;
  ASSERT_TRUE(doc.load(path));
  std::size_t points = 0;
  // Each root child here is taken to be a use copy, so static_cast treats it as a shape.
  for (auto& child : doc.root->children) {
    for (auto& contour : static_cast<SVGShape*>(child.get())->contours) points += contour.size();
  }
  EXPECT_LE(points, SvgLimits::maxDocumentPoints);
  // The lower bound shows the budget is filled with copies rather than abandoned at the first one
  // that would overflow it.
  EXPECT_GT(points, SvgLimits::maxDocumentPoints / 2);
  EXPECT_NE(log.text().find("[error] ERROR: svg holds more than 100000 points, the rest is left out\n"),
            std::string::npos);
}

TEST(SvgMalformed, TriangulationWorkIsBoundedPerDocumentNotPerShape) {
  // One star of 5000 points (every other corner reflex: costly to clip),
  // used four times. Each fill is well within what one shape may take, but
  // together they pass the document's budget: the fills past it are left
  // out whole, with one line saying so.
  std::string points;
  // Even k take radius 100 and odd k 50; each x y pair is followed by a space.
  for (int k = 0; k < 5000; ++k) {
    const double a = 2 * M_PI * k / 5000, r = k % 2 != 0 ? 50 : 100;
    points += std::to_string(r * std::cos(a)) + " " + std::to_string(r * std::sin(a)) + " ";
  }
  // Drops the trailing space after the last pair.
  points.pop_back();
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/stars.svg";
  std::ofstream(path) << svg("<defs><polygon id=\"star\" points=\"" + points + "\"/></defs>" +
                             repeat("<use xlink:href=\"#star\" fill=\"#ffffff\"/>", 4));
  testsupport::LogCapture log;
  SVGDoc doc;
  ASSERT_TRUE(doc.load(path));
  std::vector<glm::vec2> positions;
  std::vector<glm::vec4> colors;
  std::vector<unsigned int> indices;
  doc.getTriangles(positions, colors, indices);
  // Whole fills only: a multiple of the star's points, at least one star
  // and not all four.
  EXPECT_EQ(positions.size() % 5000, 0u);
  EXPECT_GE(positions.size(), 5000u);
  EXPECT_LT(positions.size(), 4 * 5000u);
  EXPECT_EQ(colors.size(), positions.size());
  EXPECT_NE(log.text().find("[error] ERROR: svg needs more triangulation work than one document may take, "
                            "the rest of its fills is left out\n"),
            std::string::npos);

  // Asking the same document again draws on a fresh budget and gives the
  // same fills.
  std::vector<glm::vec2> again;
  // positions is kept and a fresh vector receives the second call's positions, so the two results
  // can be compared.
  colors.clear();
  indices.clear();
  doc.getTriangles(again, colors, indices);
  // Equal sizes show the budget is drawn afresh per call, not left spent by the first call.
  EXPECT_EQ(again.size(), positions.size());
}
