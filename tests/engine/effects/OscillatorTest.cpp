/*
 * Tests the Oscillator: each tick must match a sine at its frequency and keep its phase within one
 * turn, and unusable sample rates must leave the earlier rate in place.
 */
#include "engine/effects/Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST(Oscillator, ProducesASineAtItsFrequency) {
  for (float rate : {44100.0f, 48000.0f}) {
    Oscillator osc(1000.0f, rate);
    // The expected step is rounded to float before widening, so 200,000 samples of expected phase
    // follow that rounded step.
    const double step = static_cast<double>(1000.0f * static_cast<float>(2.0 * std::numbers::pi / rate));
    for (int n = 1; n <= 200000; ++n) {
      const float v = osc.tick();
      ASSERT_NEAR(v, std::sin(std::fmod(step * n, 2.0 * std::numbers::pi)), 1e-6) << n;
      ASSERT_GE(osc.phase, 0.0);
      ASSERT_LT(osc.phase, 2.0 * std::numbers::pi);
    }
  }
}

TEST(Oscillator, IgnoresUnusableSampleRates) {
  Oscillator osc(10.0f, 48000.0f);
  for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    osc.setSampleRate(bad);
    // Zero, negative, NaN and infinite rates each leave 48 kHz in place.
    EXPECT_EQ(osc.sampleRate, 48000.0f);
  }
  // An absurd frequency still keeps the phase in range.
  osc.frequency = 1e30f;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(osc.tick()));
  EXPECT_LT(osc.phase, 2.0 * std::numbers::pi);
}
