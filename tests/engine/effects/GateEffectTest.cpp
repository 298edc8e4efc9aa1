#include "engine/effects/GateEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// The envelope the gate listens to, |L + R| / 2 through a cookbook low-pass
// (1000 Hz, Q 0.5, designed for 44100 Hz), here in double precision.
std::vector<double> referenceEnvelope(const Signal& in) {
  const double w0 = 2.0 * std::numbers::pi * 1000.0 / 44100.0;
  const double alpha = std::sin(w0) / (2.0 * 0.5);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 - std::cos(w0)) / 2.0 / a0, b1 = (1.0 - std::cos(w0)) / a0, b2 = b0;
  const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
  std::vector<double> e(in.size() / 2);
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    const double x = std::fabs(static_cast<double>(in[2 * i]) + in[2 * i + 1]) * 0.5;
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    e[i] = y;
  }
  return e;
}

size_t firstFrame(const std::vector<double>& v, size_t from, bool above, double level) {
  for (size_t i = from; i < v.size(); ++i)
    if (above ? v[i] > level : v[i] < level) return i;
  return v.size();
}

struct GateCase {
  float amount;
  double openDb;           // -22 + 17 a^2
  double releaseExponent;  // 4 - 1.1 a
};

class GateEffectBurst : public ::testing::TestWithParam<GateCase> {};

}  // namespace

// A 5 kHz tone burst well above the open threshold between two stretches of
// the same tone far below the close threshold: the output over the input is
// the gate gain, frame by frame.
TEST_P(GateEffectBurst, OpensInTenFramesHoldsFor1200AndReleasesExponentially) {
  const GateCase c = GetParam();
  const size_t loudStart = 2000, quietStart = 5000, end = 12000;
  Signal in = sine(5000.0, 48000.0, end);
  for (size_t i = 0; i < end; ++i) {
    const float level = i >= loudStart && i < quietStart ? 1.0f : 0.01f;
    in[2 * i] *= level;
    in[2 * i + 1] *= level;
  }

  Rig<GateEffect> rig(kGate, c.amount);
  const Signal out = rig.run(in);
  std::vector<double> gain(end);
  for (size_t i = 0; i < end; ++i) gain[i] = in[2 * i] != 0.0f ? out[2 * i] / in[2 * i] : i > 0 ? gain[i - 1] : 1.0;

  // Closed while quiet (once the 100-frame fade-in is over).
  for (size_t i = 200; i < loudStart; ++i) ASSERT_EQ(gain[i], 0.0) << i;

  const double openLevel = std::pow(10.0, c.openDb / 20.0);
  const double closeLevel = std::pow(10.0, (c.openDb - 5.0) / 20.0);
  const std::vector<double> env = referenceEnvelope(in);

  // Opening: the frame the envelope first exceeds the open level, then 0.1 more per frame.
  const size_t opened = firstFrame(env, loudStart, true, openLevel);
  ASSERT_LT(opened, loudStart + 60);
  EXPECT_EQ(gain[opened - 1], 0.0);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(gain[opened + k], 0.1 * (k + 1), 1e-5) << k;
  EXPECT_EQ(gain[opened + 9], 1.0);

  // Hold: fully open for the 1200 frames counted below the close level.
  const size_t below = firstFrame(env, quietStart, false, closeLevel);
  ASSERT_LT(below, quietStart + 60);
  for (size_t i = opened + 9; i < below + 1200; ++i) ASSERT_EQ(gain[i], 1.0) << i;

  // Release: a factor 1 - 10^-exponent per frame.
  const double r = std::pow(10.0, -c.releaseExponent);
  for (size_t n : {0u, 1u, 100u, 1000u, 5000u}) {
    const size_t i = below + 1200 + n;
    if (i >= end) break;
    EXPECT_NEAR(gain[i] / std::pow(1.0 - r, static_cast<double>(n + 1)), 1.0, 2e-3) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Amounts, GateEffectBurst,
                         ::testing::Values(GateCase{1.0f, -5.0, 2.9}, GateCase{0.5f, -17.75, 3.45},
                                           GateCase{0.2f, -21.32, 3.78}));

// Reopening while the gain is still above half the open level rises 0.001 per
// frame (a slow attack of 1000 frames) instead of 0.1.
TEST(GateEffect, ReopeningDuringTheReleaseRisesSlowly) {
  Signal in = constant(0.01f, 1000);
  append(in, constant(1.0f, 2000));
  append(in, constant(0.01f, 1400));  // releases for about 180 frames: gain near 0.8
  const size_t reopen = in.size() / 2;
  append(in, constant(1.0f, 1500));
  Rig<GateEffect> rig(kGate, 1.0f);
  const Signal out = rig.run(in);
  auto gainAt = [&](size_t i) { return static_cast<double>(out[2 * i]) / in[2 * i]; };

  const double before = gainAt(reopen - 1);
  ASSERT_GT(before, 0.7);
  ASSERT_LT(before, 0.9);
  size_t first = reopen;
  while (gainAt(first) <= before * 0.999999 && first < reopen + 50) ++first;  // envelope rises
  for (int k = 0; k < 100; ++k) EXPECT_NEAR(gainAt(first + k + 1) - gainAt(first + k), 0.001, 1e-6);
  const size_t full = first + static_cast<size_t>(std::ceil((1.0 - gainAt(first)) / 0.001)) + 2;
  EXPECT_EQ(gainAt(full), 1.0);
}

// The fade steps 0.01 per frame: the switched-off gate must land on exactly 0
// and leave the signal bit for bit, however long the fade ran.
TEST(GateEffect, SwitchedOffLeavesTheSignalUntouched) {
  Rig<GateEffect> rig(kGate, 0.0f);
  const Signal quietNoise = noise(2000, 0.01f);
  EXPECT_TRUE(bitIdentical(rig.run(quietNoise), quietNoise));  // from construction

  for (size_t onFrames : {37u, 100u, 1000u, 4801u}) {
    rig.setAmount(0.7f);
    rig.run(noise(onFrames, 0.02f, 3u), 64);
    rig.setAmount(0.0f);
    rig.run(quietNoise, 64);  // 100 frames of fade-out, and more
    const Signal after = noise(3000, 0.3f, 5u);
    EXPECT_TRUE(bitIdentical(rig.run(after, 100), after)) << onFrames;
  }
}

TEST(GateEffect, RealTimeSafe) {
  expectNoAllocation<GateEffect>(kGate, {0.0f, 0.3f, 1.0f});
  expectSurvivesExtremeInput<GateEffect>(kGate, {0.0f, 0.2f, 1.0f});
  // The release decays the gain geometrically: under a quiet input it must end
  // at 0, not in denormal numbers.
  const Signal out = expectNoDenormals<GateEffect>(kGate, 1.0f, 90000, 0.01f);
  EXPECT_EQ(out.back(), 0.0f);
}
