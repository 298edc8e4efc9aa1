#include "engine/effects/CombEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"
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

namespace {

// The effect frame by frame as it is described: a left and a right line, each
// with its own levels, glides and positions.
class CombReference {
 public:
  void process(float a, float* s, size_t frames) {
    for (Line* line : {&left, &right}) {
      if (a <= 0.0f) {
        line->gainTarget = 1.0f;
        line->wetTarget = 0.0f;
        line->feedbackTarget = 0.0f;
      } else {
        line->targetDelay = static_cast<int>(mapf(a, 0.0f, 1.0f, 20.0f, 2000.0f));
        line->wetTarget = 0.6f;
        line->feedbackTarget = 0.96f;
        line->gainTarget = 0.7f;
        if (!wasOn) line->smoothedDelay = static_cast<float>(line->targetDelay);
      }
    }
    for (size_t i = 0; i < frames; ++i) {
      s[2 * i] = left.step(s[2 * i]);
      s[2 * i + 1] = right.step(s[2 * i + 1]);
    }
    wasOn = a > 0.0f;
  }

 private:
  struct Line {
    static constexpr int n = 20000;
    std::vector<float> b = std::vector<float>(n, 0.0f);
    float smoothedDelay = 0, feedback = 0.2f, wet = 0.5f, gain = 1;
    float gainTarget = 1, wetTarget = 0.5f, feedbackTarget = 0.2f;
    int writePosition = 0, targetDelay = 11025;

    float step(float x) {
      wet = static_cast<float>(0.99 * wet + 0.01 * wetTarget);
      if (wet < 1e-9f) wet = 0.0f;  // flushed, so that a faded line stops for good
      if (wet < 0.002f) return x;
      gain = static_cast<float>(0.99 * gain + 0.01 * gainTarget);
      feedback = static_cast<float>(0.99 * feedback + 0.01 * feedbackTarget);
      if (++writePosition >= n) writePosition = 0;
      const float glide = 0.99975f, target = static_cast<float>(targetDelay);
      smoothedDelay = dsp::glideOn(smoothedDelay, glide * smoothedDelay + (1.0f - glide) * target, target);
      float p = static_cast<float>(writePosition) - smoothedDelay;
      if (p < 0.0f) p += static_cast<float>(n);
      const float y = dsp::readInterpolated(b.data(), n, p);
      b[writePosition] = dsp::cleanFeedback(x + feedback * y);
      return gain * (x + wet * (y - x));
    }
  };

  Line left, right;
  bool wasOn = false;
};

}  // namespace

// The effect's single pass over both channels, and its settled lines four
// frames at a time, give to the bit what the two lines give frame by frame:
// switched on, gliding, settled on short and long delays, fading out, in
// blocks of every size.
TEST(CombEffect, MatchesTheFrameByFrameLines) {
  AudioSettings s;
  auto fx = std::make_unique<CombEffect>(s, kComb);
  CombReference reference;
  const auto in = mtNoise(48000 * 8, 0.5f, 41);
  const float amounts[] = {1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.002f, 0.002f, 0.3f, 0.31f, 0.0f};
  const size_t sizes[] = {256, 1, 37, 1000, 333, 4096, 3};
  std::vector<float> out(in), expected(in);
  size_t pos = 0, b = 0;
  FloatBuffer block;
  while (pos < in.size() / 2) {
    const size_t n = std::min(sizes[b++ % std::size(sizes)], in.size() / 2 - pos);
    const float a = amounts[(pos * 11 / (48000 * 8)) % std::size(amounts)];
    setAmount(s, kComb, a);
    block.assign(in.begin() + static_cast<std::ptrdiff_t>(2 * pos),
                 in.begin() + static_cast<std::ptrdiff_t>(2 * (pos + n)));
    fx->process(block);
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(2 * pos));
    reference.process(a, expected.data() + 2 * pos, n);
    pos += n;
  }
  size_t differing = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (std::memcmp(&out[i], &expected[i], sizeof(float)) != 0) ++differing;
  EXPECT_EQ(differing, 0u);
}
