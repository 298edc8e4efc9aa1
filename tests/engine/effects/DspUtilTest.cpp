/*
 * Checks the delay-line helpers in dsp directly, with hand-built values and no effect state. The
 * helpers covered are position wrapping and linear interpolated reads around a circular buffer, a
 * glide that must reach its target, clean-up of feedback values, and a seeded uniform random
 * source.
 */
#include "engine/effects/DspUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// write - delay + n can round to exactly n: that is the start of the circle.
TEST(DspUtil, ReadPositionsWrapIntoTheBuffer) {
  const int n = 20000;
  std::vector<float> buffer(n);
  for (int i = 0; i < n; ++i) buffer[i] = static_cast<float>(i);
  // 1999 minus 1999.0004 is a tiny negative float, but adding n = 20000 rounds back to exactly
  // 20000, so a position equal to n must still wrap to 0.
  const float justBelowZero = 1999.0f - 1999.0004f;
  EXPECT_EQ(justBelowZero + static_cast<float>(n), static_cast<float>(n));  // the rounding
  EXPECT_EQ(dsp::wrapPosition(justBelowZero + n, n), 0.0f);
  // A read at exactly n lands on buffer[0], which holds 0.
  EXPECT_EQ(dsp::readInterpolated(buffer.data(), n, static_cast<float>(n)), 0.0f);
  // Between the last sample and the first.
  EXPECT_NEAR(dsp::readInterpolated(buffer.data(), n, n - 0.25f), 0.25f * (n - 1), 1e-2);
  // Each slot holds its own index, so a read midway between 10 and 11 gives 10.5.
  EXPECT_FLOAT_EQ(dsp::readInterpolated(buffer.data(), n, 10.5f), 10.5f);
  // A negative position wraps once: -1.5 reads as n - 1.5, between slots 19998 and 19999.
  EXPECT_FLOAT_EQ(dsp::readInterpolated(buffer.data(), n, -1.5f), n - 1.5f);
  // Each of these positions must come out as position 0 and read 0.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 3.0f * n}) {
    EXPECT_EQ(dsp::wrapPosition(bad, n), 0.0f) << bad;
    EXPECT_EQ(dsp::readInterpolated(buffer.data(), n, bad), 0.0f);
  }
}

// A slow single-precision glide stalls short of its target; glideOn arrives.
TEST(DspUtil, GlidesArriveAtTheirTarget) {
  for (float target : {22050.0f, 11525.0f, 2000.0f, 20.0f}) {
    float plain = 0, fixed = 0;
    for (int i = 0; i < 200000; ++i) {
      // Both glides use the same coefficients; only the fixed one goes through glideOn.
      plain = 0.00024998188f * target + 0.99975f * plain;
      fixed = dsp::glideOn(fixed, 0.00024998188f * target + 0.99975f * fixed, target);
    }
    EXPECT_EQ(fixed, target);
    // The stall is only asserted for large targets, where it exceeds half a sample; small targets
    // are not checked for it.
    if (target > 10000.0f) {
      EXPECT_GT(target - plain, 0.5f);  // what the plain glide does
    }
  }
}

TEST(DspUtil, CleanFeedbackDropsNonFiniteAndTinyValues) {
  EXPECT_EQ(dsp::cleanFeedback(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(dsp::cleanFeedback(-std::numeric_limits<float>::infinity()), 0.0f);
  // 1e-25 counts as tiny for feedback and becomes 0, while -0.25 passes unchanged.
  EXPECT_EQ(dsp::cleanFeedback(1e-25f), 0.0f);
  EXPECT_EQ(dsp::cleanFeedback(-0.25f), -0.25f);
  // flushTiny keeps 1e-10 but zeroes 1e-30.
  EXPECT_EQ(dsp::flushTiny(1e-30f), 0.0f);
  EXPECT_EQ(dsp::flushTiny(1e-10f), 1e-10f);
}

TEST(DspUtil, RandomIsUniformRepeatableAndBelowTheTop) {
  // Two generators with the same seed must give the same sequence; the values stay in [-2, 2) and
  // average near 0 over 200000 draws.
  dsp::Random a(1234u), b(1234u);
  double sum = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const float v = a.uniform(-2.0f, 2.0f);
    ASSERT_EQ(v, b.uniform(-2.0f, 2.0f));
    ASSERT_GE(v, -2.0f);
    ASSERT_LT(v, 2.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.02);
  // A zero-width range gives exactly its one value.
  EXPECT_EQ(a.uniform(0.0f, 0.0f), 0.0f);
}
