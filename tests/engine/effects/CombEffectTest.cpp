#include "engine/effects/CombEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

struct CombCase {
  float amount;
  size_t delay;  // the integer part of 20 + 1980 a
};

class CombEffectEchoes : public ::testing::TestWithParam<CombCase> {};

size_t peakNear(const Mono& x, size_t at, size_t radius) {
  size_t best = at - radius;
  for (size_t i = at - radius; i <= at + radius; ++i)
    if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
  return best;
}

}  // namespace

// Once settled (wet 0.6, feedback 0.96, gain 0.7), an impulse gives
// 0.7 x 0.4 at once and then echoes every delay length:
// 0.7 x 0.6 x 0.96^(k-1), and nothing between them.
TEST_P(CombEffectEchoes, EchoEveryDelayLengthDecayingByTheFeedback) {
  const CombCase c = GetParam();
  Rig<CombEffect> rig(kComb, c.amount, 44100.0f);  // counted in samples at any rate
  const size_t start = 5000;
  Signal in = silence(start);
  append(in, impulse(7 * c.delay + 10));
  const Signal out = rig.run(in);
  for (int ch = 0; ch < 2; ++ch) {
    const Mono y = channel(out, ch, start);
    EXPECT_NEAR(y[0], 0.28, 1e-5);
    for (int k = 1; k <= 6; ++k) {
      const size_t at = k * c.delay;
      EXPECT_EQ(peakNear(y, at, 3), at) << k;
      EXPECT_NEAR(y[at], 0.42 * std::pow(0.96, k - 1), 1e-4) << k;
      EXPECT_NEAR(y[at - 1], 0.0, 1e-4);
      EXPECT_NEAR(y[at + 1], 0.0, 1e-4);
    }
    EXPECT_LT(rms(y, 1, c.delay - 2), 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(Amounts, CombEffectEchoes,
                         ::testing::Values(CombCase{1.0f, 2000}, CombCase{0.5f, 1010},
                                           CombCase{0.25f, 515}, CombCase{0.01f, 39}));

// Switching on jumps straight to the delay of the amount; moving the amount
// while on glides there with the coefficient 0.99975 per frame.
TEST(CombEffect, JumpsWhenSwitchedOnAndGlidesWhileOn) {
  {
    Rig<CombEffect> rig(kComb, 1.0f);
    EXPECT_EQ(peakNear(channel(rig.run(impulse(2100)), 0), 2000, 50), 2000u);
  }
  {
    // On at 1.0 (delay 2000), off, then on at 0.25: no glide from 2000.
    Rig<CombEffect> rig(kComb, 1.0f);
    rig.run(silence(1000));
    rig.setAmount(0.0f);
    rig.run(silence(3000));
    rig.setAmount(0.25f);
    EXPECT_EQ(peakNear(channel(rig.run(impulse(600)), 0), 515, 50), 515u);
  }
  {
    // On at 1.0, then the amount drops to 0.5: the delay glides 2000 -> 1010,
    // so the echo comes where n = 1010 + 990 g^(n + 1).
    Rig<CombEffect> rig(kComb, 1.0f);
    rig.run(silence(100));
    rig.setAmount(0.5f);
    const Mono y = channel(rig.run(impulse(2500)), 0);
    double n = 1500;
    for (int i = 0; i < 100; ++i) n = 1010.0 + 990.0 * std::pow(0.99975, n + 1.0);
    const size_t expected = static_cast<size_t>(std::lround(n));
    EXPECT_NEAR(static_cast<double>(peakNear(y, expected, 100)), n, 1.5);
  }
}

// Switched off, the wet level falls 1 % per frame and the line stops once it
// is below 0.002 (after about 570 frames): from then on the signal is untouched.
TEST(CombEffect, SwitchedOffLeavesTheSignalUntouched) {
  Rig<CombEffect> rig(kComb, 0.0f);
  rig.run(silence(700));  // the start-up wet level of 0.5 decays
  const Signal in = noise(3000);
  EXPECT_TRUE(bitIdentical(rig.run(in), in));
  rig.setAmount(0.8f);
  rig.run(noise(5000, 0.5f, 9u));
  rig.setAmount(0.0f);
  const Signal out = rig.run(in);
  // 0.6 x 0.99^n < 0.002 from n = 568 on.
  EXPECT_NE(out[2 * 560], in[2 * 560]);
  EXPECT_TRUE(bitIdentical(Signal(out.begin() + 2 * 568, out.end()), Signal(in.begin() + 2 * 568, in.end())));
}

TEST(CombEffect, RealTimeSafe) {
  expectNoAllocation<CombEffect>(kComb, {0.0f, 0.3f, 1.0f});
  expectSurvivesExtremeInput<CombEffect>(kComb, {0.0f, 0.001f, 0.5f, 1.0f});
  // Delay 29: the echoes die away in the buffer, and must end at 0 rather
  // than in denormal numbers.
  const Signal out = expectNoDenormals<CombEffect>(kComb, 0.005f, 90000);
  EXPECT_EQ(out.back(), 0.0f);
}
