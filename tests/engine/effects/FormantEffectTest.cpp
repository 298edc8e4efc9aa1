#include "engine/effects/FormantEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

namespace {
// TALKBOX frame by frame as its rule reads: the mix, the position's glide and
// both formant filters designed on every frame, four BiquadFilters.
struct TalkboxReference {
  float position = 0, mix = 0;
  BiquadFilter first[2], second[2];

  void run(float a, float* s, size_t frames) {
    for (size_t i = 0; i < frames; ++i, s += 2) {
      if (a > 0.0f) {
        mix = std::min(1.0f, mix + 0.01f);
      } else {
        if (mix <= 0.0f) return;
        mix -= 0.01f;
        if (mix < 0.005f) mix = 0.0f;
      }
      position = static_cast<float>(0.999 * position + 0.001 * a);
      if (std::fabs(position) < 1e-20f) position = 0.0f;
      float f1, f2;
      if (position <= 1.0f / 3.0f) {
        const float t = 3.0f * position;
        f1 = 844.0f - 76.0f * t;
        f2 = 1656.0f - 323.0f * t;
      } else if (position < 2.0f / 3.0f) {
        const float t = 3.0f * (position - 1.0f / 3.0f);
        f1 = 768.0f - 444.0f * t;
        f2 = 1333.0f + 1652.0f * t;
      } else {
        const float t = 3.0f * (position - 2.0f / 3.0f);
        f1 = 324.0f + 54.0f * t;
        f2 = 2985.0f - 1988.0f * t;
      }
      first[0].design(BiquadFilter::Type::BandPass, f1, 48000.0, 8.0);
      second[0].design(BiquadFilter::Type::BandPass, f2, 48000.0, 8.0);
      first[1].copyCoefficients(first[0]);
      second[1].copyCoefficients(second[0]);
      for (int c = 0; c < 2; ++c)
        s[c] = mix * (first[c].process(s[c]) + second[c].process(s[c])) * 0.5f + (1.0f - mix) * s[c];
    }
  }
};
}  // namespace

// The talkbox runs its four filters side by side and skips work while the
// position stands still; its output must stay that of the rule, bit for bit:
// switched on, moved, held, switched off and on again, with a burst of
// samples that are not finite, in blocks of several sizes.
TEST(FormantEffect, MatchesTheFrameByFrameRuleBitForBit) {
  struct Step {
    float amount;
    size_t frames;
  };
  const Step script[] = {{0.0f, 300}, {0.7f, 2500}, {0.7f, 3000}, {0.2f, 1500}, {1.0f, 6000},
                         {0.0f, 150}, {0.0f, 400},  {0.45f, 900}, {0.5f, 5000}};
  for (size_t block : {1u, 64u, 256u, 1000u}) {
    Rig<FormantEffect> rig(kTalkbox, 0.0f);
    TalkboxReference reference;
    size_t start = 0;
    for (const Step& step : script) {
      Signal in = noise(step.frames, 0.5f, static_cast<std::uint32_t>(start + 1));
      if (step.amount == 1.0f) {  // inside the fully-on stretch
        in[10] = std::numeric_limits<float>::quiet_NaN();
        in[13] = std::numeric_limits<float>::infinity();
      }
      rig.setAmount(step.amount);
      const Signal out = rig.run(in, block);
      Signal expected = in;
      for (size_t f = 0; f < step.frames; f += block) {
        const size_t n = std::min(block, step.frames - f);
        reference.run(step.amount, expected.data() + 2 * f, n);
      }
      ASSERT_TRUE(bitIdentical(out, expected)) << "block " << block << ", from frame " << start;
      start += step.frames;
    }
  }
}
