/*
 * Checks the numeric and string helpers: mapping and clamping, random draws, level and pitch
 * conversions, fixed-decimal formatting, replaceAll, split and trim. The program defines its own
 * rand, which returns forcedRand while a ForcedRand object holds it and otherwise calls the C
 * library's generator, so randf and randi can be driven to 0 and to the generator's maximum. Most
 * tests are tables of cases checked in a loop, and each failure prints the inputs that caused it.
 */
#include "framework/core/Helpers.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

// This test program's own rand(): returns `forcedRand` when it is set, else
// the C library's. It lets the tests reach the generator's extremes, which
// randf and randi must handle.
namespace {
// -1 means no value is forced.
long forcedRand = -1;
}

extern "C" int rand() noexcept {
  if (forcedRand >= 0) return static_cast<int>(forcedRand);
  // RTLD_NEXT finds the next rand after this one, the C library's; the lookup runs once, and a
  // failed lookup makes every unforced draw 0.
  static auto libcRand = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
  return libcRand != nullptr ? libcRand() : 0;
}

namespace {
class ForcedRand {
 public:
  // Forcing ends when the object leaves scope, which puts back -1 rather than any earlier value.
  explicit ForcedRand(long value) { forcedRand = value; }
  ~ForcedRand() { forcedRand = -1; }
};
constexpr long randMax = 2147483647;  // glibc's RAND_MAX, 2^31 - 1
}  // namespace

TEST(Helpers, MapfAndClampf) {
  struct Case {
    float value, inMin, inMax, outMin, outMax;
    bool clamp;
    float expected;
  };
  // A reversed output range maps the other way: 2.5 of 0..10 into 100..0 gives 75, and clamping
  // holds to the reversed ends.
  const Case cases[] = {
      {5, 0, 10, 0, 100, false, 50},   {15, 0, 10, 0, 100, false, 150},
      {15, 0, 10, 0, 100, true, 100},  {-5, 0, 10, 0, 100, true, 0},
      {15, 0, 10, 100, 0, true, 0},    {-5, 0, 10, 100, 0, true, 100},
      {2.5f, 0, 10, 100, 0, true, 75}, {0.5f, 0, 1, -1, 1, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(mapf(c.value, c.inMin, c.inMax, c.outMin, c.outMax, c.clamp), c.expected)
        << c.value << " " << c.outMin << ".." << c.outMax << " clamp " << c.clamp;
  EXPECT_EQ(clampf(-1, 0, 1), 0);
  EXPECT_EQ(clampf(2, 0, 1), 1);
  EXPECT_EQ(clampf(0.25f, 0, 1), 0.25f);
}

TEST(Helpers, RandfNeverReachesItsUpperBound) {
  struct Range {
    float lo, hi;
  };
  // Ranges whose top draw rounds to hi in single precision.
  const Range ranges[] = {{0, 1}, {-1, 1}, {0, 440}, {100, 101}, {-5, -4}, {1e-3f, 2e-3f}};
  for (const Range& r : ranges) {
    {
      ForcedRand top(randMax);
      const float v = randf(r.lo, r.hi);
      EXPECT_LT(v, r.hi) << r.lo << ".." << r.hi;
      EXPECT_GE(v, r.lo);
    }
    {
      // A zero draw must give lo exactly.
      ForcedRand bottom(0);
      EXPECT_EQ(randf(r.lo, r.hi), r.lo);
    }
  }
  // Halfway: lo + 0.5 (hi - lo), exact in binary.
  ForcedRand half(1L << 30);
  EXPECT_EQ(randf(0, 1), 0.5f);
  EXPECT_EQ(randf(-2, 2), 0.0f);
}

TEST(Helpers, RandiCoversItsRangeInclusive) {
  {
    ForcedRand top(randMax);
    // 2^31 - 1 is 15 modulo 16, so the top draw lands on the top value.
    EXPECT_EQ(randi(0, 15), 15);
  }
  {
    // 15 modulo 16 is 15 and 15 modulo 2 is 1, so both calls land on their upper bounds, showing
    // that hi is reachable.
    ForcedRand fifteen(15);
    EXPECT_EQ(randi(0, 15), 15);
    EXPECT_EQ(randi(3, 4), 4);
  }
  std::vector<int> seen(17, 0);
  // These 4000 draws come from the C library's generator.
  for (int i = 0; i < 4000; ++i) {
    const int v = randi(0, 15);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 15);
    ++seen[v];
  }
  EXPECT_EQ(seen[16], 0);
}

TEST(Helpers, RandiTakesItsBoundsEitherWayRoundAndAtTheIntExtremes) {
  struct Case {
    int lo, hi;
    long forced;
    int expected;
  };
  // Bounds may come in either order. 3 and -3 span 7 values and 2^31 - 1 is 1 modulo 7, giving -3
  // + 1 = -2. The full int range spans 2^32 values, so the top draw gives INT_MIN + 2^31 - 1 = -1.
  const Case cases[] = {
      {15, 0, 15, 15},          {15, 0, 0, 0},
      {15, 0, randMax, 15},     // 2^31 - 1 = 15 modulo 16
      {3, -3, randMax, -2},     // 2^31 - 1 = 1 modulo 7
      {5, 5, randMax, 5},       {-5, -5, 0, -5},
      {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0,
       std::numeric_limits<int>::min()},
      {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), randMax, -1},
  };
  for (const Case& c : cases) {
    ForcedRand forced(c.forced);
    EXPECT_EQ(randi(c.lo, c.hi), c.expected) << c.lo << ".." << c.hi << " rand " << c.forced;
  }
  for (int i = 0; i < 1000; ++i) {
    const int v = randi(4, -4);
    ASSERT_GE(v, -4);
    ASSERT_LE(v, 4);
  }
}

TEST(Helpers, LevelsCurvesAndNotes) {
  EXPECT_FLOAT_EQ(rms2db(1), 0);
  EXPECT_FLOAT_EQ(rms2db(10), 20);
  // 20 log10(0.5) = -6.0206.
  EXPECT_FLOAT_EQ(rms2db(0.5f), -6.0206f);
  EXPECT_FLOAT_EQ(db2rms(20), 10);
  EXPECT_FLOAT_EQ(db2rms(0), 1);
  EXPECT_FLOAT_EQ(db2rms(-6.0206f), 0.5f);
  EXPECT_EQ(smootherstep(0), 0);
  EXPECT_EQ(smootherstep(1), 1);
  EXPECT_FLOAT_EQ(smootherstep(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(smootherstep(0.25f), 0.103515625f);  // 6x^5 - 15x^4 + 10x^3
  // 6 x 32 - 15 x 16 + 10 x 8 = 32.
  EXPECT_FLOAT_EQ(smootherstep(2), 32 * 6 - 16 * 15 + 8 * 10);  // not clamped
  EXPECT_NEAR(mtof(69), 440.0f, 440.0f * 1e-6f);
  EXPECT_NEAR(mtof(81), 880.0f, 880.0f * 1e-6f);
  EXPECT_NEAR(mtof(60), 261.6256f, 1e-3f);
}

TEST(Helpers, ToStringHasExactlyTheDecimals) {
  EXPECT_EQ(to_string(1.0f, 6), "1.000000");
  EXPECT_EQ(to_string(2.5f, 1), "2.5");
  EXPECT_EQ(to_string(2.5f, 3), "2.500");
  EXPECT_EQ(to_string(-0.125f, 2), "-0.12");  // round half to even of the exact binary value
  EXPECT_EQ(to_string(3.0f, 0), "3");
  const std::string wide = to_string(1.0f, 600);
  // One digit, the point and 600 decimals make 602 characters, so long requests are not cut short.
  EXPECT_EQ(wide.size(), 602u);
  EXPECT_EQ(wide.substr(0, 4), "1.00");
  // The largest float has 39 integer digits, plus the point and two decimals.
  EXPECT_EQ(to_string(std::numeric_limits<float>::max(), 2).size(), 39u + 3u);
}

TEST(Helpers, ReplaceAllNeverRematchesItsOutput) {
  struct Case {
    std::string s, from, to, expected;
  };
  // Replacement text is never searched again, so "aaa" becomes six a's; an empty pattern leaves
  // the text alone, and "xyxy" becomes "yy".
  const Case cases[] = {
      {"aaa", "a", "aa", "aaaaaa"}, {"a.b.c", ".", "", "abc"},   {"abc", "", "x", "abc"},
      {"xyxy", "xy", "y", "yy"},    {"", "a", "b", ""},         {"%20a%20", "%20", " ", " a "},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    replaceAll(s, c.from, c.to);
    EXPECT_EQ(s, c.expected) << c.s << " " << c.from << "->" << c.to;
  }
}

TEST(Helpers, SplitRules) {
  using Pieces = std::vector<std::string>;
  struct Case {
    std::string s, delimiter;
    bool skipEmpty, trimEach;
    Pieces expected;
  };
  // Adjacent delimiters and a trailing one give empty pieces, and empty text gives one empty piece
  // unless skipped. A multi-character delimiter matches only as a whole. In the "a , ,b" case,
  // trimming turns " " into an empty piece that is then skipped, so trimming comes before
  // skipping.
  const Case cases[] = {
      {"a b  c", " ", false, false, {"a", "b", "", "c"}},
      {"a b  c", " ", true, false, {"a", "b", "c"}},
      {"a, b", ",", false, true, {"a", "b"}},
      {"a, b", ",", false, false, {"a", " b"}},
      {"a,", ",", false, false, {"a", ""}},  // delimiter at the end
      {"a,", ",", true, false, {"a"}},
      {"", ",", false, false, {""}},
      {"", ",", true, false, {}},
      {" x ", "", false, true, {" x "}},  // empty delimiter: whole text, untrimmed
      {"", "", true, false, {""}},
      {"a::b:c", "::", false, false, {"a", "b:c"}},
      {"a , ,b", ",", true, true, {"a", "b"}},
      {"::", "::", false, false, {"", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split(c.s, c.delimiter, c.skipEmpty, c.trimEach), c.expected)
        << "'" << c.s << "' on '" << c.delimiter << "' skip " << c.skipEmpty << " trim "
        << c.trimEach;
}

TEST(Helpers, TrimUsesTheCLocaleSpaces) {
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(trim(""), "");
  // The six C-locale white-space characters go from both ends, while the inner space stays.
  EXPECT_EQ(trim(" \t\n\v\f\rab c\r\n"), "ab c");
  EXPECT_EQ(trimFront("  a  "), "a  ");
  EXPECT_EQ(trimBack("  a  "), "  a");
  // Bytes from 0x80 up are never white space (UTF-8 stays whole).
  EXPECT_EQ(trim("\xA0x\xC2\xA0"), "\xA0x\xC2\xA0");
  // A NUL byte is not white space.
  EXPECT_EQ(trim(std::string("\0a", 2)), std::string("\0a", 2));
}
