#include "engine/effects/BitcrushEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// x as a 16-bit sample (truncated toward 0) rounded down to a multiple of 2^bits.
double quantised(float x, int bits) {
  const double step = std::ldexp(1.0, bits);
  const double sample = std::trunc(static_cast<double>(x * 32767.0f));  // product in single precision
  return std::floor(sample / step) * step / 32767.0;
}

struct CrushCase {
  float amount;
  int bits;     // the integer part of 11.2 sqrt(a)
  double gain;  // 1 - 0.4 a
};

class BitcrushEffectRuns : public ::testing::TestWithParam<CrushCase> {};

}  // namespace

// Once faded in, a sawtooth comes out as runs of bits + 1 equal samples, each
// the quantised input at the run's first frame times the output gain.
TEST_P(BitcrushEffectRuns, HoldsQuantisedSamplesForBitsPlusOneFrames) {
  const CrushCase c = GetParam();
  const size_t settle = 1200;  // the mix rises 0.001 per frame
  const size_t frames = 3000;
  Mono saw(frames);
  for (size_t i = 0; i < frames; ++i) saw[i] = static_cast<float>(-0.9 + std::fmod(0.013 * i, 1.8));
  Signal in = silence(settle);
  append(in, stereo(saw, Mono(frames, 0.3f)));
  Rig<BitcrushEffect> rig(kCrush, c.amount);
  const Signal out = rig.run(in, 100);
  const Mono y = channel(out, 0, settle);

  size_t first = 1;
  while (y[first] == y[first - 1]) ++first;  // the first run start
  const size_t run = static_cast<size_t>(c.bits) + 1;
  ASSERT_LE(first, run);
  for (size_t start = first; start + run <= frames; start += run) {
    const double expected = c.gain * quantised(saw[start], c.bits);
    for (size_t k = 0; k < run; ++k) ASSERT_NEAR(y[start + k], expected, 2e-7) << start + k;
    if (start + run < frames) {
      ASSERT_NE(y[start + run], y[start]) << start;
    }
  }
  // The right channel holds its constant at the same resolution.
  const Mono r = channel(out, 1, settle);
  EXPECT_NEAR(r[frames - 1], c.gain * quantised(0.3f, c.bits), 2e-7);
}

INSTANTIATE_TEST_SUITE_P(Amounts, BitcrushEffectRuns,
                         ::testing::Values(CrushCase{1.0f, 11, 0.6}, CrushCase{0.5f, 7, 0.8},
                                           CrushCase{0.25f, 5, 0.9}, CrushCase{0.05f, 2, 0.98}));

// At amount 1: 0.5 is held as (16383 AND -2048) / 32767 = 14336 / 32767 and
// -0.5 as -16384 / 32767 (two's complement rounds toward minus infinity).
TEST(BitcrushEffect, QuantisesTowardMinusInfinity) {
  Rig<BitcrushEffect> rig(kCrush, 1.0f);
  const Signal out = rig.run(stereo(Mono(1200, 0.5f), Mono(1200, -0.5f)));
  EXPECT_NEAR(out[2 * 1199], 0.6 * 14336.0 / 32767.0, 1e-7);
  EXPECT_NEAR(out[2 * 1199 + 1], -0.6 * 16384.0 / 32767.0, 1e-7);
}

// Below about 0.008 the bit count is 0: samples pass through, and only the
// output gain (0.998 at 0.005) shapes them.
TEST(BitcrushEffect, TinyAmountOnlyScales) {
  Rig<BitcrushEffect> rig(kCrush, 0.005f);
  const Signal in = noise(2000);
  const Signal out = rig.run(in);
  for (size_t i = 2 * 1100; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.998 * in[i], 1e-6);
}

// The mix falls 0.001 per frame when switched off and lands on 0: from then on
// the signal is untouched.
TEST(BitcrushEffect, SwitchedOffLeavesTheSignalUntouched) {
  Rig<BitcrushEffect> rig(kCrush, 0.0f);
  const Signal in = noise(1500);
  EXPECT_TRUE(bitIdentical(rig.run(in), in));
  for (size_t onFrames : {10u, 1000u, 1500u}) {
    rig.setAmount(0.7f);
    rig.run(noise(onFrames, 0.5f, 2u), 128);
    rig.setAmount(0.0f);
    const Signal out = rig.run(in, 128);
    const size_t fade = std::min<size_t>(onFrames, 1000);
    EXPECT_NE(out[2 * (fade - 3)], in[2 * (fade - 3)]);
    EXPECT_TRUE(bitIdentical(Signal(out.begin() + 2 * (fade + 1), out.end()),
                             Signal(in.begin() + 2 * (fade + 1), in.end())))
        << onFrames;
  }
}

TEST(BitcrushEffect, RealTimeSafe) {
  expectNoAllocation<BitcrushEffect>(kCrush, {0.0f, 0.3f, 1.0f});
  expectSurvivesExtremeInput<BitcrushEffect>(kCrush, {0.0f, 0.005f, 0.5f, 1.0f});
  expectNoDenormals<BitcrushEffect>(kCrush, 1.0f, 20000);
}
