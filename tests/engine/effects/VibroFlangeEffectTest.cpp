#include "engine/effects/VibroFlangeEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/effects/DspUtil.h"
#include "engine/effects/Oscillator.h"
#include "framework/core/Helpers.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

struct VibratoCase {
  float sampleRate;
  float amount;
  double rate;   // Hz: 0.5 + 6.5 (v - 0.4) / 0.6 for v = 1 - 2a above 0.4, else 0.5
  double depth;  // samples: the integer part of 100 - 60 (v - 0.2) / 0.8 for v >= 0.2
};

class VibroFlangeEffectVibrato : public ::testing::TestWithParam<VibratoCase> {};

}  // namespace

// A slow ramp through the fully wet vibrato comes out as ramp(n - D(n)), and
// linear interpolation of a ramp is exact, so the delay D(n) can be read
// directly: a sine at the vibrato rate around `depth`, its swing of
// 2 x depth smoothed by the one-pole 0.999, and no jumps.
TEST_P(VibroFlangeEffectVibrato, DelaySwingsAtTheVibratoRate) {
  const VibratoCase c = GetParam();
  const double slope = 1e-5;
  const size_t settle = 4000;
  const size_t frames = settle + static_cast<size_t>(std::max(2.0, 2.5 / c.rate) * c.sampleRate);
  Mono ramp(frames);
  for (size_t i = 0; i < frames; ++i) ramp[i] = static_cast<float>(slope * i);
  Rig<VibroFlangeEffect> rig(kVibroFlange, c.amount, c.sampleRate);
  const Mono y = channel(rig.run(stereo(ramp)), 1);

  std::vector<double> d;
  for (size_t i = settle; i < frames; ++i) d.push_back(static_cast<double>(i) - y[i] / slope);
  double lo = d[0], hi = d[0], maxStep = 0;
  for (size_t i = 1; i < d.size(); ++i) {
    lo = std::min(lo, d[i]);
    hi = std::max(hi, d[i]);
    maxStep = std::max(maxStep, std::fabs(d[i] - d[i - 1]));
  }
  const double w = 2.0 * std::numbers::pi * c.rate / c.sampleRate;
  const double smoothing = 0.001 / std::abs(1.0 - 0.999 * std::polar(1.0, -w));
  EXPECT_NEAR((hi + lo) / 2.0, c.depth, 0.02 * c.depth);
  EXPECT_NEAR((hi - lo) / 2.0, c.depth * smoothing, 0.02 * c.depth);
  EXPECT_GE(lo, 0.0);
  // A smooth sweep: never more than the steepest slope of the sine plus the
  // rounding of the ramp (a few hundredths of a sample).
  EXPECT_LT(maxStep, c.depth * smoothing * w * 1.2 + 0.15);

  // Rate from the first and last upward crossings of the centre.
  const double centre = (hi + lo) / 2.0;
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < d.size(); ++i)
    if (d[i - 1] < centre && d[i] >= centre) {
      const double t = (i - 1) + (centre - d[i - 1]) / (d[i] - d[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  ASSERT_GE(crossings, 2);
  EXPECT_NEAR((crossings - 1) / ((last - first) / c.sampleRate), c.rate, 0.01 * c.rate);
}

INSTANTIATE_TEST_SUITE_P(Amounts, VibroFlangeEffectVibrato,
                         ::testing::Values(VibratoCase{48000.0f, 0.0f, 7.0, 40.0},
                                           VibratoCase{44100.0f, 0.0f, 7.0, 40.0},
                                           VibratoCase{48000.0f, 0.2f, 8.0 / 3.0, 70.0},
                                           // Slow and deep: the delay dips below one sample.
                                           VibratoCase{48000.0f, 0.35f, 0.5, 92.0}));

// Within 0.04 of the centre nothing is touched, from construction and once the
// effect has faded out after use.
TEST(VibroFlangeEffect, CentreLeavesTheSignalBitExact) {
  const Signal music = noise(4000);
  for (float centre : {0.5f, 0.461f, 0.539f}) {
    Rig<VibroFlangeEffect> rig(kVibroFlange, centre);
    EXPECT_TRUE(bitIdentical(rig.run(music), music)) << centre;
    for (float used : {0.0f, 1.0f}) {
      rig.setAmount(used);
      EXPECT_FALSE(bitIdentical(rig.run(music), music));
      rig.setAmount(centre);
      rig.run(noise(1000, 0.5f, 3u), 128);  // the mix falls below 0.01 in about 460 frames
      EXPECT_TRUE(bitIdentical(rig.run(music, 64), music)) << centre << " after " << used;
    }
  }
}

// Faded out at the centre, the lines are cleared, also when they ran again
// after an earlier clear: switching on over silence gives exact silence.
TEST(VibroFlangeEffect, FadedOutLinesAreClearedEveryTime) {
  Rig<VibroFlangeEffect> rig(kVibroFlange, 0.5f);
  rig.run(silence(256), 64);  // neutral from construction
  for (float used : {1.0f, 0.0f, 0.9f}) {
    rig.setAmount(used);
    rig.run(noise(3000, 0.5f, 5u), 64);
    rig.setAmount(0.5f);
    rig.run(silence(1000), 64);  // fades out, then clears
    rig.setAmount(1.0f);
    const Signal out = rig.run(silence(1200), 64);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f) << used;
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f) << used;
    rig.setAmount(0.5f);
    rig.run(silence(1000), 64);
  }
}

// The flanger at 1.0: feedback 0.2, wet 0.5, a 200-sample delay swept at
// 1 Hz. A DC input settles at (1 - wet) + wet / (1 - feedback) = 1.125.
TEST(VibroFlangeEffect, FlangerMixesFeedbackDelayWithTheDry) {
  Rig<VibroFlangeEffect> rig(kVibroFlange, 1.0f);
  const Signal out = rig.run(constant(0.5f, 20000));
  EXPECT_NEAR(out[2 * 19999], 0.5 * 1.125, 1e-4);
  EXPECT_NEAR(out[2 * 19999 + 1], 0.5 * 1.125, 1e-4);
}

TEST(VibroFlangeEffect, RealTimeSafe) {
  expectNoAllocation<VibroFlangeEffect>(kVibroFlange, {0.5f, 0.0f, 1.0f, 0.3f});
  expectSurvivesExtremeInput<VibroFlangeEffect>(kVibroFlange, {0.0f, 0.3f, 0.5f, 0.75f, 1.0f});
  for (float a : {0.0f, 1.0f}) {
    const Signal out = expectNoDenormals<VibroFlangeEffect>(kVibroFlange, a, 30000);
    EXPECT_EQ(out.back(), 0.0f) << a;
  }
}

namespace {

// The effect frame by frame as it is described: a left and a right line,
// each with its own delay glide and positions, the right one's depth and
// oscillator copies of the left one's.
class VibroFlangeReference {
 public:
  void process(float a, float sampleRate, float* s, size_t frames) {
    const double d = static_cast<double>(a) - 0.5;
    mixTarget = std::fabs(d) > 0.04 ? 1.0f : 0.0f;
    if (std::fabs(d) <= 0.04 && mix < 0.01f) {
      for (Line* line : {&left, &right}) std::fill(line->b.begin(), line->b.end(), 0.0f);
      return;
    }
    const double u = 2.0 * d;
    if (std::fabs(u) < 0.05) {
      mixTarget = 0.0f;
    } else if (u > 0.0) {
      const float uf = static_cast<float>(u);
      feedbackTarget = mapf(uf, 0.0f, 1.0f, 0.7f, 0.2f, true);
      wetTarget = 0.5f;
      depth = static_cast<int>(mapf(uf, 0.0f, 0.5f, 1.0f, 200.0f, true));
      oscillator.frequency = mapf(uf, 0.5f, 1.0f, 0.0f, 1.0f, true);
      oscillator.setSampleRate(sampleRate);
    } else {
      const float v = static_cast<float>(-u);
      feedbackTarget = 0.0f;
      wetTarget = 1.0f;
      depth = static_cast<int>(v < 0.2f ? mapf(v, 0.0f, 0.2f, 1.0f, 100.0f, true)
                                        : mapf(v, 0.2f, 1.0f, 100.0f, 40.0f, true));
      oscillator.frequency = mapf(v, 0.4f, 1.0f, 0.5f, 7.0f, true);
      oscillator.setSampleRate(sampleRate);
    }
    for (size_t i = 0; i < frames; ++i) {
      feedback = dsp::flushTiny(0.99f * feedback + 0.01f * feedbackTarget);
      wet = 0.99f * wet + 0.01f * wetTarget;
      mix = dsp::flushTiny(static_cast<float>(0.99 * mix + 0.01 * mixTarget));
      const float o = oscillator.tick();
      for (int c = 0; c < 2; ++c) {
        const float x = s[2 * i + c];
        const float y = (c == 0 ? left : right).step(x, o, depth, feedback);
        s[2 * i + c] = mix * (wet * y + (1.0f - wet) * x) + (1.0f - mix) * x;
      }
    }
  }

 private:
  struct Line {
    std::vector<float> b = std::vector<float>(400, 0.0f);
    float smoothedDelay = 0;
    int writePosition = 0;

    float step(float x, float o, int depth, float feedback) {
      constexpr int n = 400;
      if (++writePosition >= n) writePosition = 0;
      const float d = static_cast<float>(depth);
      smoothedDelay = static_cast<float>(0.999 * smoothedDelay + 0.001 * (d - d * o));
      float y;
      if (smoothedDelay < 1.0f) {
        const float f = std::max(0.0f, smoothedDelay);
        y = x * (1.0f - f) + b[(writePosition + n - 1) % n] * f;
      } else {
        float p = static_cast<float>(writePosition) - smoothedDelay;
        if (p < 0.0f) p += static_cast<float>(n);
        y = dsp::readInterpolated(b.data(), n, p);
      }
      b[writePosition] = dsp::cleanFeedback(x + feedback * y);
      return y;
    }
  };

  Line left, right;
  Oscillator oscillator{12.5f, 48000.0f};
  int depth = 200;
  float feedback = 0, wet = 0.5f, mix = 0, mixTarget = 0, feedbackTarget = 0, wetTarget = 0;
};

}  // namespace

// The effect's single pass over both channels gives, to the bit, what the
// two lines give frame by frame: flanger and vibrato, gliding and settled,
// fading out at the centre, in blocks of every size.
TEST(VibroFlangeEffect, MatchesTheFrameByFrameLines) {
  for (float rate : {44100.0f, 48000.0f}) {
    AudioSettings s;
    s.sampleRate = rate;
    auto fx = std::make_unique<VibroFlangeEffect>(s, kVibroFlange);
    VibroFlangeReference reference;
    const auto in = mtNoise(static_cast<size_t>(rate) * 6, 0.5f, 31);
    const float amounts[] = {1.0f, 0.0f, 0.5f, 0.8f, 0.6f, 0.52f, 0.3f, 0.1f, 0.5f};
    const size_t sizes[] = {256, 1, 37, 1000, 333, 4096, 3};
    std::vector<float> out(in), expected(in);
    size_t pos = 0, b = 0;
    FloatBuffer block;
    while (pos < in.size() / 2) {
      const size_t n = std::min(sizes[b++ % std::size(sizes)], in.size() / 2 - pos);
      const float a = amounts[(pos * 3 / static_cast<size_t>(rate)) % std::size(amounts)];
      setAmount(s, kVibroFlange, a);
      block.assign(in.begin() + static_cast<std::ptrdiff_t>(2 * pos),
                   in.begin() + static_cast<std::ptrdiff_t>(2 * (pos + n)));
      fx->process(block);
      std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(2 * pos));
      reference.process(a, rate, expected.data() + 2 * pos, n);
      pos += n;
    }
    size_t differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
      if (std::memcmp(&out[i], &expected[i], sizeof(float)) != 0) ++differing;
    EXPECT_EQ(differing, 0u) << rate;
  }
}
