#include "engine/effects/RingModEffect.h"

#include <gtest/gtest.h>

#include "FxbTestUtil.h"

using namespace fxb;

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
