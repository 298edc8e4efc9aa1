// The fast elementary functions against double precision, over dense grids
// of the ranges the effects feed them, and at their edges.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "engine/effects/FastMath.h"

namespace {

// One function under test: its fast float version, a double-precision reference, the sampled input
// range [lo, hi], and an allowance of absolute plus relative times |exact|.
struct Bound {
  const char* name;
  std::function<double(float)> fast;
  std::function<double(double)> exact;
  float lo, hi;
  double absolute;  // allowed |fast - exact|
  double relative;  // plus this times |exact|
};

TEST(FastMath, StaysWithinItsErrorBounds) {
  const double pi = std::numbers::pi;
  const Bound bounds[] = {
      {"expf", [](float x) { return fastmath::expf(x); }, [](double x) { return std::exp(x); }, -80, 80, 0, 3e-7},
      {"exp10f", [](float x) { return fastmath::exp10f(x); }, [](double x) { return std::pow(10.0, x); }, -30, 30, 0, 5e-6},
      {"logf", [](float x) { return fastmath::logf(x); }, [](double x) { return std::log(x); }, 1e-30f, 1e6f, 2e-7, 2e-7},
      {"log10f", [](float x) { return fastmath::log10f(x); }, [](double x) { return std::log10(x); }, 1e-12f, 100, 2e-7, 2e-7},
      {"tanhf", [](float x) { return fastmath::tanhf(x); }, [](double x) { return std::tanh(x); }, -20, 20, 3e-7, 0},
      {"tanhRational", [](float x) { return fastmath::tanhRational(x); }, [](double x) { return std::tanh(x); }, -20, 20, 5e-7, 0},
      {"sincos s", [](float x) { float s, c; fastmath::sincosf(x, s, c); return s; }, [](double x) { return std::sin(x); }, float(-2 * pi), float(2 * pi), 2e-7, 0},
      {"sincos c", [](float x) { float s, c; fastmath::sincosf(x, s, c); return c; }, [](double x) { return std::cos(x); }, float(-2 * pi), float(2 * pi), 2e-7, 0},
      {"sinTurn", [](float x) { return fastmath::sinTurn(x); }, [](double x) { return std::sin(double(float(x))); }, 0, float(2 * pi), 2e-7, 0},
  };
  for (const Bound& b : bounds) {
    double worst = 0;
    const int n = 400000;
    for (int i = 0; i <= n; ++i) {
      // Logarithms on a logarithmic grid, the rest on a linear one.
      const bool logGrid = b.name[0] == 'l';
      const double t = double(i) / n;
      // On the log grid, lo 1e-30 and hi 1e6 give about 1e-12 at t = 0.5, so each decade gets the
      // same number of points.
      const float x = logGrid ? float(std::exp(std::log(b.lo) + t * (std::log(b.hi) - std::log(b.lo))))
                              : float(b.lo + t * (double(b.hi) - b.lo));
      const double exact = b.exact(x);
      // The relative allowance is subtracted before the comparison, so the assertion checks
      // against absolute alone; expf at an exact value of 1.0 may be off by 3e-7.
      const double err = std::fabs(b.fast(x) - exact) - b.relative * std::fabs(exact);
      worst = std::max(worst, err);
      ASSERT_LE(err, b.absolute) << b.name << " at " << x;
    }
  }
}

// For positive normal finite input the shortcut gives logf's bits.
TEST(FastMath, LogNormalIsLogfForNormalInput) {
  for (int i = 0; i <= 200000; ++i) {
    // The exponents -87 to 88 keep x inside the normal float range, from about 1.6e-38 to 1.7e38.
    const float x = float(std::exp(-87.0 + 175.0 * i / 200000.0));
    // Exact equality, not a tolerance: the shortcut must return the same bits.
    ASSERT_EQ(fastmath::logNormal(x), fastmath::logf(x)) << x;
    ASSERT_EQ(fastmath::log10Normal(x), fastmath::log10f(x)) << x;
  }
  // The smallest normal, 1, the two neighbouring floats around the square root of one half, and
  // the largest float.
  for (float x : {std::numeric_limits<float>::min(), 1.0f, 0.70710677f, 0.7071068f,
                  std::numeric_limits<float>::max()})
    EXPECT_EQ(fastmath::logNormal(x), fastmath::logf(x)) << x;
}

TEST(FastMath, Atan2CoversEveryQuadrant) {
  double worst = 0;
  for (int i = 0; i < 2000; ++i)
    for (float r : {1e-20f, 1e-3f, 1.0f, 3e4f}) {
      const double angle = -std::numbers::pi + 2 * std::numbers::pi * i / 2000.0;
      // 2000 angles at four radii from 1e-20 to 3e4, so the result must not depend on scale.
      const float x = float(r * std::cos(angle)), y = float(r * std::sin(angle));
      worst = std::max(worst, std::fabs(fastmath::atan2f(y, x) - std::atan2(double(y), double(x))));
    }
  EXPECT_LE(worst, 3e-7);
  // Signed zeros on both axes, including atan2 of a zero over -0, which gives plus or minus pi.
  for (float y : {0.0f, -0.0f, 1.0f, -1.0f})
    for (float x : {0.0f, -0.0f, 1.0f, -1.0f})
      EXPECT_NEAR(fastmath::atan2f(y, x), std::atan2(y, x), 3e-7) << y << " " << x;
}

TEST(FastMath, EdgesAndNonFiniteInput) {
  const float inf = std::numeric_limits<float>::infinity();
  // Out of range, expf saturates to 0 or infinity rather than giving NaN.
  EXPECT_EQ(fastmath::expf(-200.0f), 0.0f);
  EXPECT_EQ(fastmath::expf(100.0f), inf);
  EXPECT_TRUE(std::isnan(fastmath::expf(NAN)));
  EXPECT_EQ(fastmath::logf(0.0f), -inf);
  EXPECT_TRUE(std::isnan(fastmath::logf(-1.0f)));
  // 1e-40 is subnormal; logf must handle it even though logNormal is only checked on normal input.
  EXPECT_NEAR(fastmath::logf(1e-40f), std::log(1e-40), 1e-5);
  EXPECT_EQ(fastmath::tanhf(inf), 1.0f);
  EXPECT_EQ(fastmath::tanhf(-50.0f), -1.0f);
  EXPECT_TRUE(std::isnan(fastmath::tanhf(NAN)));
  EXPECT_EQ(fastmath::tanhf(0.0f), 0.0f);
  EXPECT_TRUE(std::isnan(fastmath::atan2f(NAN, 1.0f)));
  // tanhRational may miss plus or minus 1 at the infinities by 3e-7, whereas tanhf must give
  // exactly 1.
  EXPECT_NEAR(fastmath::tanhRational(inf), 1.0f, 3e-7);
  EXPECT_NEAR(fastmath::tanhRational(-inf), -1.0f, 3e-7);
  EXPECT_TRUE(std::isnan(fastmath::tanhRational(NAN)));
  EXPECT_EQ(fastmath::tanhRational(0.0f), 0.0f);
  // A tiny input comes back unchanged, so tanh(x) equals x near 0.
  EXPECT_EQ(fastmath::tanhRational(-1e-5f), -1e-5f);
}

}  // namespace
