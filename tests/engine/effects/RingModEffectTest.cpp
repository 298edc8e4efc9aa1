#include "engine/effects/RingModEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

struct RingCase {
  float sampleRate;
  float amount;
  double carrier;  // 20 + 2000 a Hz
};

class RingModEffectTones : public ::testing::TestWithParam<RingCase> {};

}  // namespace

// A sine of 0.8 times a unit carrier: the sum and difference tones of 0.4
// each, and the input itself well down, at the host's sample rate.
TEST_P(RingModEffectTones, GivesSumAndDifferenceTones) {
  const RingCase c = GetParam();
  const double f = 300.0;
  Rig<RingModEffect> rig(kRing, c.amount, c.sampleRate);
  const Signal out = rig.run(sine(f, c.sampleRate, 200 + 16384, 0.8));
  for (int ch = 0; ch < 2; ++ch) {
    const Mono y = channel(out, ch, 200);
    EXPECT_NEAR(toneAmplitude(y, c.carrier + f, c.sampleRate), 0.4, 0.004);
    EXPECT_NEAR(toneAmplitude(y, c.carrier - f, c.sampleRate), 0.4, 0.004);
    EXPECT_LT(toDb(toneAmplitude(y, f, c.sampleRate) / 0.8), -80.0);
    EXPECT_LT(toDb(toneAmplitude(y, c.carrier, c.sampleRate)), -80.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Carriers, RingModEffectTones,
                         ::testing::Values(RingCase{48000.0f, 0.5f, 1020.0}, RingCase{44100.0f, 0.5f, 1020.0},
                                           RingCase{48000.0f, 1.0f, 2020.0}, RingCase{96000.0f, 0.1f, 220.0}));

// A constant input shows the carrier and the fade-in together: frame n gives
// sin((n + 1) w) m + (1 - m) with m = 0.01 (n + 1), up to 1 from frame 99 on.
TEST(RingModEffect, CarrierFadesInOverAHundredFrames) {
  Rig<RingModEffect> rig(kRing, 1.0f, 48000.0f);
  const Signal out = rig.run(constant(1.0f, 300), 37);
  const double w = static_cast<double>(2020.0f * (2.0f * std::numbers::pi_v<float> / 48000.0f));
  for (size_t n = 0; n < 300; ++n) {
    const double m = std::min(1.0, 0.01 * (n + 1));
    const double o = std::sin(std::fmod((n + 1) * w, 2.0 * std::numbers::pi));
    ASSERT_NEAR(out[2 * n], o * m + (1.0 - m), 2e-5) << n;
    ASSERT_EQ(out[2 * n + 1], out[2 * n]);
  }
}

// The mix moves 0.01 per frame: fully in after 100 frames, fully out 100
// frames after switching off, and from then on the signal is untouched.
TEST(RingModEffect, FadesInAndOutOverAHundredFrames) {
  Rig<RingModEffect> rig(kRing, 0.0f);
  const Signal in = noise(1000);
  EXPECT_TRUE(bitIdentical(rig.run(in), in));
  rig.setAmount(0.5f);
  rig.run(in);
  rig.setAmount(0.0f);
  const Signal out = rig.run(in, 32);
  EXPECT_NE(out[2 * 98], in[2 * 98]);
  EXPECT_TRUE(bitIdentical(Signal(out.begin() + 2 * 101, out.end()), Signal(in.begin() + 2 * 101, in.end())));
}

TEST(RingModEffect, RealTimeSafe) {
  expectNoAllocation<RingModEffect>(kRing, {0.0f, 0.5f, 1.0f});
  expectSurvivesExtremeInput<RingModEffect>(kRing, {0.0f, 0.5f, 1.0f});
  expectNoDenormals<RingModEffect>(kRing, 1.0f, 20000);
}

// Settled shortcuts and careful passes never depend on where a block begins.
TEST(RingModEffect, OutputDoesNotDependOnTheBlockSize) {
  expectSameBitsForEveryBlockSize<RingModEffect>(kRing, {1.0f, 1.0f, 0.0f, 0.3f, 0.3f, 0.0f});
}
