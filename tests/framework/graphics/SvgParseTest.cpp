/*
 * Unit tests for the SVG text parsers on their own: colour strings, transform lists into 3x3
 * matrices, cubic Bézier flattening, and number reading. apply() maps a point through a matrix in
 * homogeneous form, so tests check where points land instead of comparing whole matrices. Many
 * cases fix lenient behaviour on odd input, such as how much text a colour or number consumes and
 * what out-of-range values become.
 */
#include "framework/graphics/SvgParse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "support/ScopedLocale.h"
#include "support/StreamCapture.h"

namespace {

// Lifts p to (x, y, 1), multiplies, and drops the third component. With glm's column-major layout
// the translation sits in column 2.
glm::vec2 apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1.0f)); }

}  // namespace

// The expected values show the reading: after the first character the rest is read as hex up to
// the first non-hex character, and the number is split as 0xRRGGBB, so 0xfff gives green 0x0f and
// blue 0xff. Alpha is 1 except for none.
TEST(SvgParse, Colours) {
  struct Case {
    const char* text;
    glm::vec4 expected;
    bool logged;
  };
  const Case cases[] = {
      {"#00ff00", {0, 1, 0, 1}, false},
      {"#2E2255", {46 / 255.f, 34 / 255.f, 85 / 255.f, 1}, false},
      {"none", {0, 0, 0, 0}, false},
      {"#fff", {0, 15 / 255.f, 1, 1}, false},  // read as the number 0xfff
      {"#", {0, 0, 0, 1}, false},
      {"#12zz", {0, 0, 0x12 / 255.f, 1}, false},
      {"x00ff00", {0, 1, 0, 1}, true},  // read from the second character
      {"red", {0, 0, 0xed / 255.f, 1}, true},  // "ed": an unrelated colour
      {"green", {0, 0, 0, 1}, true},
      {"", {0, 0, 0, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::LogCapture log;
    const glm::vec4 got = parseColor(c.text);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6);
    // Only a missing leading '#' is logged; '#' alone or bad hex after it reads silently.
    EXPECT_EQ(log.text(), c.logged ? std::string("[error] ERROR: color does not have a # '") + c.text + "'\n" : "");
  }
}

TEST(SvgParse, TransformsTranslateThenRotate) {
  // The list applies right to left to the point: rotate first turns (1,0) into (0,1), then
  // translate moves it to (10,21).
  const glm::mat3 m = parseTransform("translate(10,20) rotate(90)");
  const glm::vec2 p = apply(m, {1, 0});
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_FLOAT_EQ(p.y, 21);
  // Entries that round to nothing are exactly zero.
  EXPECT_EQ(m[0][0], 0.0f);
  EXPECT_EQ(m[1][1], 0.0f);
  // Rotating by 90 degrees turns the x axis onto the y axis.
  const glm::vec2 q = apply(parseTransform("rotate(90)"), {1, 0});
  EXPECT_EQ(q, glm::vec2(0, 1));
  // Other transforms are ignored; rotate's centre arguments too.
  EXPECT_EQ(parseTransform("scale(2) matrix(1,0,0,1,5,5)"), glm::mat3(1.0f));
  // Rotating 180 about the origin sends (1,0) to (-1,0); honouring the centre (50,50) would have
  // given (99,100).
  EXPECT_EQ(apply(parseTransform("rotate(180, 50, 50)"), {1, 0}), glm::vec2(-1, 0));
  // Transforms with no space between them still chain: (0,0) moves to (4,5).
  EXPECT_EQ(apply(parseTransform("translate(3,4)translate(1,1)"), {0, 0}), glm::vec2(4, 5));
}

TEST(SvgParse, MalformedTransformsDoNoHarm) {
  struct Case {
    const char* text;
    glm::vec2 origin;  // where (0, 0) lands
  };
  const Case cases[] = {
      {"translate(7)", {7, 0}},  // one number: no y move
      {"translate", {0, 0}},
      {"translate()", {0, 0}},
      {"rotate", {0, 0}},
      {"rotate(", {0, 0}},
      {"translate(1e39,5)", {0, 5}},  // out of float range reads as 0
      {"translate(nan,inf)", {0, 0}},
      {")))(((", {0, 0}},
      {"translate(2 3)", {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::LogCapture quiet;
    // Every entry must stay finite whatever was read, and origin shows how much of the text took
    // effect.
    const glm::mat3 m = parseTransform(c.text);
    EXPECT_EQ(apply(m, {0, 0}), c.origin);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(m[i][j]));
    }
  }
}

TEST(SvgParse, CurvesGetOnePointPerUnitOfSpan) {
  std::vector<glm::vec2> out;
  doBezierCubic({0, 0}, {0, 10}, {10, 10}, {10, 0}, out);
  // Span 10: t = 0.1 .. 0.9, then the end point.
  ASSERT_EQ(out.size(), 10u);
  // At t = 0.5 the cubic is (p0 + 3 p1 + 3 p2 + p3) / 8.
  EXPECT_NEAR(out[4].x, 5, 1e-4);
  EXPECT_NEAR(out[4].y, 7.5, 1e-4);
  EXPECT_EQ(out.back(), glm::vec2(10, 0));

  out.clear();
  doBezierCubic({0, 0}, {50, 50}, {-50, 50}, {0, 0}, out);  // ends where it starts
  // The span is measured between the end points only, so here it is 0 however far the control
  // points bulge, and only the end point is added.
  EXPECT_EQ(out, std::vector<glm::vec2>{glm::vec2(0, 0)});
  out.clear();
  doBezierCubic({0, 0}, {5, 5}, {5, 5}, {0.5f, 0}, out);  // under one unit
  // A span of 0.5 yields just the end point.
  EXPECT_EQ(out.size(), 1u);
}

TEST(SvgParse, CurvesOverHugeSpansAreCapped) {
  std::vector<glm::vec2> out;
  // Spans of 6e38 or infinity would ask for a huge or non-finite number of points; at most 10016
  // come back, and the exact end point is still last.
  doBezierCubic({-3e38f, 0}, {0, 3e38f}, {0, -3e38f}, {3e38f, 0}, out);
  EXPECT_LE(out.size(), 10016u);
  EXPECT_EQ(out.back(), glm::vec2(3e38f, 0));
  out.clear();
  doBezierCubic({0, 0}, {1, 1}, {2, 2}, {INFINITY, 0}, out);
  EXPECT_LE(out.size(), 10016u);
}

TEST(SvgParse, NumbersOutsideFloatRangeReadAsZero) {
  testsupport::LogCapture log;
  // Trailing units are ignored and unparsable text reads as 0 with nothing logged. Values that
  // parse but fall outside float range, or are not finite, read as 0 as well, with 1e39 logged.
  EXPECT_EQ(svgNumber("12.5px"), 12.5f);
  EXPECT_EQ(svgNumber(""), 0.0f);
  EXPECT_EQ(svgNumber("abc"), 0.0f);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(svgNumber("1e39"), 0.0f);
  EXPECT_EQ(svgNumber("-inf"), 0.0f);
  EXPECT_EQ(svgNumber("nan"), 0.0f);
  EXPECT_NE(log.text().find("[error] ERROR: svg number out of range '1e39'"), std::string::npos);
}

TEST(SvgParse, NumbersTakeTheirLeadingDecimalText) {
  struct Case {
    const char* text;
    float expected;
  };
  const Case cases[] = {
      {"83.26", 83.26f}, {" \t12.5", 12.5f}, {"+.5", 0.5f}, {"-.25", -0.25f}, {"5.", 5.0f},
      {"1e2", 100.0f},   {"1e", 1.0f},       {"83,26", 83.0f}, {"+-1", 0.0f},
  };
  testsupport::LogCapture log;
  // Leading blanks and signs, a bare fraction, a trailing point and an exponent with no digits all
  // read. 83,26 stops at the comma, and +-1 reads as 0.
  for (const Case& c : cases) EXPECT_EQ(svgNumber(c.text), c.expected) << c.text;
  // Whatever the locale: one whose decimal mark is a comma reads them alike.
  if (const auto comma = testsupport::ScopedLocale::commaDecimal()) {
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    // The same inputs under a comma locale must give identical floats, as must parseTransform's
    // translation in column 2.
    for (const Case& c : cases) EXPECT_EQ(svgNumber(c.text), c.expected) << c.text << " with a comma locale";
    EXPECT_EQ(parseTransform("translate(0.5,2.25)")[2][0], 0.5f);
    EXPECT_EQ(parseTransform("translate(0.5,2.25)")[2][1], 2.25f);
  } else {
    GTEST_SKIP() << "localedef could not compile a comma-decimal locale";
  }
  // Reached only when the comma locale exists, since GTEST_SKIP returns from the test; none of
  // these inputs may log.
  EXPECT_EQ(log.text(), "");
}
