#include "engine/effects/FormantEffect.h"

#include <gtest/gtest.h>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

struct VowelCase {
  float amount;
  double f1, f2;  // Hz, on the path (844, 1656) - (768, 1333) - (324, 2985) - (378, 997)
};

class FormantEffectVowel : public ::testing::TestWithParam<VowelCase> {};

}  // namespace

// White noise through the settled talkbox: the transfer spectrum peaks at the
// two formants of the vowel position, about 12 dB up (two band-passes of peak
// gain 8, halved).
TEST_P(FormantEffectVowel, NoiseShowsTheTwoFormantPeaks) {
  const VowelCase c = GetParam();
  Rig<FormantEffect> rig(kTalkbox, c.amount, 44100.0f);  // formants are fixed for 48 kHz
  rig.run(noise(15000, 0.5f, 77u));  // the position glides over about a thousand frames
  const Signal in = noise(1 << 16);
  const Signal out = rig.run(in);
  const size_t n = 4096;
  const std::vector<double> h = powerTransfer(channel(in, 0), channel(out, 0), n);

  const double f1 = spectrumPeakFrequency(h, n, 48000.0, c.f1 * 0.8, c.f1 * 1.2);
  const double f2 = spectrumPeakFrequency(h, n, 48000.0, c.f2 * 0.8, c.f2 * 1.2);
  EXPECT_NEAR(f1, c.f1, c.f1 * 0.02);
  EXPECT_NEAR(f2, c.f2, c.f2 * 0.02);
  const double binHz = 48000.0 / n;
  for (double f : {f1, f2}) {
    const double gainDb = 10.0 * std::log10(h[static_cast<size_t>(f / binHz + 0.5)]);
    EXPECT_GT(gainDb, 9.0) << f;
    EXPECT_LT(gainDb, 14.0) << f;
  }
  // Far from both formants the noise is well down.
  EXPECT_LT(10.0 * std::log10(h[static_cast<size_t>(9000.0 / binHz)]), -10.0);
  // The right channel is filtered alike.
  const std::vector<double> hr = powerTransfer(channel(in, 1), channel(out, 1), n);
  EXPECT_NEAR(spectrumPeakFrequency(hr, n, 48000.0, c.f1 * 0.8, c.f1 * 1.2), c.f1, c.f1 * 0.02);
}

INSTANTIATE_TEST_SUITE_P(PathPositions, FormantEffectVowel,
                         ::testing::Values(VowelCase{0.01f, 841.72, 1646.31},  // t = 0.03
                                           VowelCase{0.25f, 787.0, 1413.75},   // t = 0.75
                                           VowelCase{0.5f, 546.0, 2159.0},     // second segment, t = 0.5
                                           VowelCase{1.0f, 378.0, 997.0}));

// The mix steps 0.01 per frame: switched off, the signal is untouched from the
// hundredth frame on.
TEST(FormantEffect, FadesOutOverAHundredFrames) {
  Rig<FormantEffect> rig(kTalkbox, 0.0f);
  const Signal in = noise(3000);
  EXPECT_TRUE(bitIdentical(rig.run(in), in));  // at rest from construction
  for (size_t onFrames : {30u, 3000u}) {
    rig.setAmount(0.6f);
    rig.run(noise(onFrames, 0.5f, 4u));
    rig.setAmount(0.0f);
    const Signal out = rig.run(in, 64);
    const size_t fade = std::min<size_t>(onFrames, 100);
    EXPECT_NE(out[2 * (fade - 2)], in[2 * (fade - 2)]);
    const Signal tail(out.begin() + 2 * (fade - 1), out.end());
    EXPECT_TRUE(bitIdentical(tail, Signal(in.begin() + 2 * (fade - 1), in.end()))) << onFrames;
  }
}

TEST(FormantEffect, RealTimeSafe) {
  expectNoAllocation<FormantEffect>(kTalkbox, {0.0f, 0.5f, 1.0f});
  expectSurvivesExtremeInput<FormantEffect>(kTalkbox, {0.0f, 0.3f, 1.0f});
  const Signal out = expectNoDenormals<FormantEffect>(kTalkbox, 0.5f, 60000);
  EXPECT_EQ(out.back(), 0.0f);
}
