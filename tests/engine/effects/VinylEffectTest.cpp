#include "engine/effects/VinylEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

double ease(double t) { return t * ((1.333 * t - 2.88) * t + 2.55); }

// Static curve of the compressor for a steady positive level x with the mix
// settled at m: boost 1 + m, detector level, gain reduction above the
// threshold by the slope 1 - 1 / ratio, make-up, then tanh.
double staticCurve(double m, double x) {
  const double k = 1.0 + m;
  const double threshold = -30.0 * ease(m);
  const double ratio = 9.0 * ease(ease(m)) + 1.0;
  const double makeUp = 20.0 * m * m;
  const double level = 20.0 * std::log10(k * x + 0.00001);
  const double reduction = std::min(0.0, (threshold - level) * (1.0 - 1.0 / ratio));
  return std::tanh(k * x * std::pow(10.0, (makeUp + reduction) / 20.0));
}

struct LevelCase {
  float amount;
  double inDb;
};

class VinylEffectCurve : public ::testing::TestWithParam<LevelCase> {};

}  // namespace

TEST(VinylEffect, HalfMixSettingsMatchTheWorkedNumbers) {
  // Threshold -21.65 dB, ratio 8.57, make-up 5 dB, input gain 1.5.
  EXPECT_NEAR(-30.0 * ease(0.5), -21.65, 0.01);
  EXPECT_NEAR(9.0 * ease(ease(0.5)) + 1.0, 8.57, 0.01);
  // At full mix: threshold -30.09 dB and ratio about 10.05.
  EXPECT_NEAR(-30.0 * ease(1.0), -30.09, 0.01);
  EXPECT_NEAR(9.0 * ease(ease(1.0)) + 1.0, 10.05, 0.01);
}

// Level in against level out once mix and detector have settled.
TEST_P(VinylEffectCurve, SettledLevelFollowsTheStaticCurve) {
  const LevelCase c = GetParam();
  const float x = static_cast<float>(std::pow(10.0, c.inDb / 20.0));
  Rig<VinylEffect> rig(kCompressor, c.amount, 44100.0f);
  const Signal out = rig.run(constant(x, 120000), 1024);
  const Mono y = channel(out, 0, 118000);
  double mean = 0;
  for (float v : y) mean += v;
  mean /= static_cast<double>(y.size());
  EXPECT_NEAR(toDb(mean), toDb(staticCurve(c.amount, x)), 0.05) << c.inDb << " dB in";
  EXPECT_NEAR(channel(out, 1, 118000)[0], mean, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Levels, VinylEffectCurve,
                         ::testing::Values(LevelCase{0.5f, -40.0}, LevelCase{0.5f, -25.0},
                                           LevelCase{0.5f, -12.0}, LevelCase{0.5f, -3.0},
                                           LevelCase{1.0f, -40.0}, LevelCase{1.0f, -30.0},
                                           LevelCase{1.0f, -20.0}, LevelCase{1.0f, -6.0},
                                           LevelCase{0.2f, -20.0}));

// Switched off, the mix glides to 0 and lands there; from then on the signal
// is untouched (no tanh, no noise).
TEST(VinylEffect, SwitchedOffLeavesTheSignalUntouched) {
  Rig<VinylEffect> rig(kCompressor, 0.0f);
  const Signal in = noise(3000);
  EXPECT_TRUE(bitIdentical(rig.run(in), in));
  for (float used : {0.05f, 1.0f}) {
    rig.setAmount(used);
    rig.run(noise(5000, 0.5f, 2u));
    rig.setAmount(0.0f);
    rig.run(noise(2000, 0.5f, 3u), 128);  // 0.99^n of the mix drops below 1e-6
    EXPECT_TRUE(bitIdentical(rig.run(in, 128), in)) << used;
  }
}

// The noise comes from the effect's own seeded generator: two runs agree.
TEST(VinylEffect, NoiseIsRepeatable) {
  Rig<VinylEffect> a(kCompressor, 1.0f);
  Rig<VinylEffect> b(kCompressor, 1.0f);
  const Signal quiet = silence(2000);
  const Signal x = a.run(quiet);
  EXPECT_TRUE(bitIdentical(x, b.run(quiet)));
  EXPECT_GT(rms(channel(x, 0, 1000)), 0.0);
}

TEST(VinylEffect, RealTimeSafe) {
  expectNoAllocation<VinylEffect>(kCompressor, {0.0f, 0.3f, 1.0f});
  expectSurvivesExtremeInput<VinylEffect>(kCompressor, {0.0f, 0.5f, 1.0f});
  // Noise keeps the output alive; it must still never be denormal.
  expectNoDenormals<VinylEffect>(kCompressor, 0.01f, 50000);
  // Switched off in silence: the glide of the mix ends at 0.
  Rig<VinylEffect> rig(kCompressor, 1.0f);
  rig.run(noise(2000));
  rig.setAmount(0.0f);
  const Signal out = rig.run(silence(20000));
  EXPECT_EQ(countSubnormal(out), 0u);
  EXPECT_EQ(out.back(), 0.0f);
}

// Settled shortcuts and careful passes never depend on where a block begins.
TEST(VinylEffect, OutputDoesNotDependOnTheBlockSize) {
  expectSameBitsForEveryBlockSize<VinylEffect>(kCompressor, {1.0f, 1.0f, 0.0f, 0.3f, 0.3f, 0.0f});
}
