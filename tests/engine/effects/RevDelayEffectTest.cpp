#include "engine/effects/RevDelayEffect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// Envelope of a reversed segment of `length` frames at position t: a swell
// up to length - 1000, then a fade over the last 1000 frames.
double envelope(int t, int length) {
  if (t < length - 1000) return double(t) / (length - 1000);
  const int r = length - t;
  return r >= 1000 ? 1.0 : (r >= 0 ? r / 1000.0 : 0.0);
}

}  // namespace

// A ramp recorded before a segment start comes back reversed, at most half
// and half with the (here silent) dry sound. Segment lengths at 120 beats per
// minute and 44,100 Hz: int(44100 x 0.5 x 0.25 x n - 10).
TEST(RevDelayEffect, ReplaysTheStepsBeforeTheSegmentBackwards) {
  struct Case {
    float amount;
    int steps;
  };
  for (const Case c : {Case{0.1f, 1}, Case{0.3f, 3}, Case{1.0f, 16}}) {
    AudioSettings s;
    auto fx = std::make_unique<RevDelayEffect>(s, kReverse);
    setAmount(s, kReverse, c.amount);
    const int length = static_cast<int>(44100 * 0.5 * 0.25 * c.steps - 10);
    const int rampFrames = length + 2000;
    const auto ramp = [](size_t i) { return 1e-5f * (i + 1); };
    Mono up(rampFrames), down(rampFrames);
    for (int i = 0; i < rampFrames; ++i) up[i] = ramp(i), down[i] = -ramp(i);
    const auto first = stereo(up, down);
    fx->tick(5, 0, true);  // construction ticked step 0; a new step is needed
    render(*fx, first, 512);

    // Step 0 (a multiple of every length) with offset 100: the segment
    // starts at frame 100 of the next block, whose input is silent.
    fx->tick(0, 100, true);
    FloatBuffer block(2 * (length + 1200));
    for (int f = 0; f < 100; ++f) block[2 * f] = ramp(rampFrames + f), block[2 * f + 1] = -ramp(rampFrames + f);
    fx->process(block);

    std::vector<double> wet, reversed;
    for (int t = 0; t < length + 1100; ++t) {
      const double got = block[2 * (100 + t)];
      const double back = t == 0 ? 0.0 : ramp(rampFrames + 100 - t);
      const double want = 0.5 * envelope(t, length) * back;
      ASSERT_NEAR(got, want, 1e-6) << "amount " << c.amount << " t " << t;
      ASSERT_NEAR(block[2 * (100 + t) + 1], -want, 1e-6);
      const double e = envelope(t, length);
      if (e > 0.1) wet.push_back(got / (0.5 * e)), reversed.push_back(back);
    }
    EXPECT_GT(correlation(wet, reversed), 0.999);
  }
}

TEST(RevDelayEffect, IgnoresARepeatedStepAndStepsOffTheGrid) {
  AudioSettings s;
  auto fx = std::make_unique<RevDelayEffect>(s, kReverse);
  EXPECT_EQ(fx->getName(), "REVERSE");
  setAmount(s, kReverse, 0.5f);  // 4-step segments
  FloatBuffer quiet(2 * 30000);
  const auto firstSound = [&](int step, int offset, int secondOffset) {
    fx->process(quiet);  // earlier segments end
    const auto noise = mtNoise(10000, 0.5f, 3);
    render(*fx, noise, 512);
    fx->tick(step, offset, true);
    fx->tick(step, secondOffset, true);
    FloatBuffer block(2 * 4000);
    fx->process(block);
    for (int f = 0; f < 4000; ++f)
      if (block[2 * f] != 0.0f) return f;
    return -1;
  };
  // A segment starting at frame d of the silent block reads back through d
  // silent frames before it reaches the noise: first sound at 2d + 1.
  EXPECT_EQ(firstSound(4, 100, 50), 201);  // the second tick of step 4 is ignored
  EXPECT_EQ(firstSound(6, 10, 10), -1);    // 6 is not a multiple of 4
  EXPECT_EQ(firstSound(8, 0, 0), 1);
}

// Every corner of tempo, rate and block size: under AddressSanitizer this
// proves the segments stay inside the ring.
TEST(RevDelayEffect, StaysInsideItsRingAtEveryTempoAndRate) {
  expectFiniteAtEveryTempoAndRate<RevDelayEffect>(kReverse, mtNoise(150000, 0.5f, 8),
                                                  [](size_t start) { return (start / 20000) % 2 ? 1.0f : 0.1f; });
}

// Hours without a segment start leave the segment position at its limit
// instead of wrapping into a negative swell.
TEST(RevDelayEffect, LongIdleDoesNotBurstIntoSound) {
  AudioSettings s;
  auto fx = std::make_unique<RevDelayEffect>(s, kReverse);
  setAmount(s, kReverse, 1.0f);
  const auto noise = mtNoise(4000, 0.5f, 2);
  render(*fx, noise, 256);
  fx->segmentPosition = INT_MAX - 10;  // as after many hours
  const auto in = mtNoise(4000, 0.5f, 3);
  EXPECT_EQ(render(*fx, in, 256), in);
}

TEST(RevDelayEffect, ProcessAllocatesNothing) {
  AudioSettings s;
  auto fx = std::make_unique<RevDelayEffect>(s, kReverse);
  setAmount(s, kReverse, 0.2f);
  FloatBuffer block(2 * 4096);
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 30; ++i) {
    fx->tick(i % 16, 5, true);
    fx->process(block);
  }
  EXPECT_EQ(counter.count(), 0u);
}

namespace {

// Largest difference between neighbouring samples of the left channel.
double largestStep(const Signal& x) {
  double worst = 0;
  for (size_t i = 2; i < x.size(); i += 2) worst = std::max(worst, std::fabs(double(x[i]) - x[i - 2]));
  return worst;
}

double largestDifference(const Signal& a, const Signal& b) {
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
  return worst;
}

}  // namespace

// A slow sine through REVERSE with the engine's clock: the output is the same
// for every block size, and neither a steady amount nor amount changes (at
// block starts shared by every size) make a click. The sine's own largest
// step is about 0.0004.
TEST(RevDelayEffect, BlockSizeAndSegmentChangesDoNotClick) {
  const size_t frames = 10 * 4096 * 4;
  const Signal in = sine(5.0, 44100.0, frames, 0.5);
  const auto renderAt = [&](size_t blockFrames, bool changing) {
    AudioSettings s;
    s.sampleRate = 44100;
    auto fx = std::make_unique<RevDelayEffect>(s, kReverse);
    return renderOnGrid(*fx, s, in, blockFrames, [&](size_t start) {
      // 16 steps, then 1, 4, 12 and back to 1 step segments, on 4096-frame edges.
      static const float amounts[] = {1.0f, 0.1f, 0.5f, 0.8f, 0.1f};
      setAmount(s, kReverse, changing ? amounts[(start / (4096 * 8)) % 5] : 0.1f);
    });
  };
  for (bool changing : {false, true}) {
    const Signal reference = renderAt(1, changing);
    EXPECT_LT(largestStep(reference), 0.002) << "changing " << changing;
    for (size_t block : {64u, 512u, 4096u}) {
      const Signal out = renderAt(block, changing);
      EXPECT_LT(largestDifference(out, reference), 1e-6) << "changing " << changing << ", blocks of " << block;
      EXPECT_LT(largestStep(out), 0.002) << "changing " << changing << ", blocks of " << block;
    }
  }
}

// At rest the sound passes untouched, but the recording goes on: switched on,
// the first segment replays what was played while it rested.
TEST(RevDelayEffect, RecordsWhileAtRest) {
  AudioSettings s;
  auto fx = std::make_unique<RevDelayEffect>(s, kReverse);
  setAmount(s, kReverse, 0.0f);
  const int frames = 8000;
  const Signal noise = mtNoise(frames, 0.5f, 4);
  fx->tick(5, 0, true);
  EXPECT_TRUE(bitIdentical(render(*fx, noise, 512), noise));

  setAmount(s, kReverse, 0.1f);  // 1-step segments: 5502 frames at 120 BPM, 44.1 kHz
  const int length = 5502;
  fx->tick(0, 0, true);
  FloatBuffer block(2 * 3000);
  fx->process(block);
  for (int t = 1; t < 3000; ++t) {
    const double mix = std::min(1.0, 0.01 * (t + 1));
    const double want = 0.5 * envelope(t, length) * mix * noise[2 * (frames - t)];
    ASSERT_NEAR(block[2 * t], want, 1e-5) << t;
  }
}
