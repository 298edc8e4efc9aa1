#include "engine/effects/CutterEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// Rising crossings of half level in the 64-frame RMS of x, from frame `from`
// for `length` frames; each returned as its frame position.
std::vector<size_t> openings(const std::vector<float>& x, size_t from, size_t length) {
  std::vector<size_t> at;
  bool open = rms(x, from - 64, 64) > 0.5;
  for (size_t f = from; f < from + length; f += 8) {
    const bool now = rms(x, f - 64, 64) > 0.5;
    if (now && !open) at.push_back(f);
    open = now;
  }
  return at;
}

}  // namespace

// A steady input makes the output the gain itself. At 120 beats per minute
// and 44,100 Hz a bar is 88,200 frames; the cuts open at whole fractions of
// the bar (the one-pole glide crosses half level about 70 frames later).
TEST(CutterEffect, CutsPerBarFollowTheAmountLockedToTheBar) {
  struct Case {
    float amount;
    int cuts;
  };
  for (const Case c : {Case{1.0f, 32}, Case{0.1f, 6}, Case{0.5f, 12}}) {
    AudioSettings s;
    auto fx = std::make_unique<CutterEffect>(s, kCutter);
    setAmount(s, kCutter, c.amount);
    const size_t bar = 88200;
    const auto in = constant(1.0f, 3 * bar);
    SixteenthClock clock;
    const auto left = channel(render(*fx, s, clock, in, 256), 0);
    const auto opened = openings(left, bar + 200, bar);
    ASSERT_EQ(opened.size(), size_t(c.cuts)) << "amount " << c.amount;
    // Searching from just after the bar line, opening k belongs to cut k + 1,
    // which starts (k + 1) / cuts bars in; the level crosses half way some
    // 70 frames (glide) plus 32 (half the RMS window) plus up to half the
    // opening ramp later.
    for (size_t k = 0; k < opened.size(); ++k) {
      const double cutStart = bar + (k + 1) * double(bar) / c.cuts;
      EXPECT_NEAR(double(opened[k]) - cutStart, 110, 40) << "amount " << c.amount << " cut " << k;
    }
  }
}

TEST(CutterEffect, GainRecoversAtAmountZero) {
  AudioSettings s;
  auto fx = std::make_unique<CutterEffect>(s, kCutter);
  EXPECT_EQ(fx->getName(), "CUTTER");
  const auto in = stereo(Mono(3000, 1.0f), Mono(3000, -1.0f));
  const auto out = render(*fx, in, 256);
  for (size_t f = 0; f < 990; ++f) ASSERT_NEAR(out[2 * f], (f + 1) * 0.001, 1e-4) << f;
  for (size_t f = 1010; f < 3000; ++f) ASSERT_EQ(out[2 * f], 1.0f) << f;
}

// Without ticks (transport stopped) the bar position keeps running: after
// minutes the pattern must still cut as it did in the first bar.
TEST(CutterEffect, KeepsCuttingAfterMinutesWithoutTicks) {
#if defined(TARVO_SANITIZE)
  const size_t minutes = 5;
#else
  const size_t minutes = 10;
#endif
  AudioSettings s;
  auto fx = std::make_unique<CutterEffect>(s, kCutter);
  setAmount(s, kCutter, 1.0f);
  fx->tick(0, 0, false);
  FloatBuffer block(2 * 4410);
  for (size_t i = 0; i < minutes * 60 * 10; ++i) fx->process(block);
  const size_t bar = 88200;
  const auto in = constant(1.0f, 2 * bar);
  const auto left = channel(render(*fx, in, 256), 0);
  EXPECT_EQ(openings(left, 200, bar).size(), 32u);
}

TEST(CutterEffect, ProcessAllocatesNothing) {
  AudioSettings s;
  auto fx = std::make_unique<CutterEffect>(s, kCutter);
  FloatBuffer block(2 * 4096);
  testsupport::AllocationCounter counter;
  for (float a : {0.0f, 0.4f, 1.0f}) {
    setAmount(s, kCutter, a);
    fx->tick(3, 17, true);
    fx->process(block);
  }
  EXPECT_EQ(counter.count(), 0u);
}

TEST(CutterEffect, UnusableTempoGivesFiniteSound) {
  for (float tempo : {0.0f, -5.0f, NAN, INFINITY}) {
    AudioSettings s;
    s.tempo = tempo;
    auto fx = std::make_unique<CutterEffect>(s, kCutter);
    setAmount(s, kCutter, 0.6f);
    fx->tick(2, 100, true);
    const auto out = render(*fx, mtNoise(5000, 0.5f, 1), 256);
    EXPECT_TRUE(allFinite(out)) << tempo;
  }
}

// Where block edges fall must not change the cut pattern: with the step-0
// tick inside a block, the frames before it still belong to the last cut of
// the previous bar, which is closed at their position. Tempi and rates whose
// steps fall on whole frames, so the tick offsets are exact.
TEST(CutterEffect, PatternDoesNotDependOnTheBlockSize) {
  struct Case {
    float tempo, rate;
  };
  for (const Case c : {Case{120, 48000}, Case{90, 44100}}) {
    const auto renderAt = [&](size_t blockFrames) {
      AudioSettings s;
      s.tempo = c.tempo;
      s.sampleRate = c.rate;
      auto fx = std::make_unique<CutterEffect>(s, kCutter);
      setAmount(s, kCutter, 1.0f);
      return channel(renderOnGrid(*fx, s, constant(1.0f, 4 * 96000), blockFrames), 0);
    };
    const auto reference = renderAt(1);
    for (size_t block : {64u, 256u, 1000u, 4096u}) {
      const auto out = renderAt(block);
      double worst = 0;
      for (size_t f = 0; f < out.size(); ++f) worst = std::max(worst, std::fabs(double(out[f]) - reference[f]));
      EXPECT_LT(worst, 1e-4) << c.tempo << " BPM, blocks of " << block;
    }
  }
}
