#include "engine/effects/StutterEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

// Switched on by a tick at the block start: the first pass plays the input
// as it is recorded; from then on recorded frames 1 to the loop length
// repeat, so output frame f equals input frame f mod loop once the 50-frame
// crossfade at each restart is over. Loop = divisions[(1 - a) x 7] x
// (int(60 / tempo x rate) / 4), kept inside the 88,200-frame recording.
TEST(StutterEffect, LoopRepeatsWithThePeriodOfTheAmount) {
  struct Case {
    float tempo, rate, amount;
    int loop;
  };
  const Case cases[] = {
      {120, 44100, 1.0f, 1378},    // a quarter of 5512
      {120, 44100, 0.5f, 8268},    // 1.5 steps
      {90, 48000, 0.01f, 32000},   // 4 steps of 8000
      {40, 96000, 0.01f, 88149},   // 4 steps would be 144,000: limited to the recording
  };
  for (const Case& c : cases) {
    AudioSettings s;
    s.tempo = c.tempo;
    s.sampleRate = c.rate;
    auto fx = std::make_unique<StutterEffect>(s, kStutter);
    setAmount(s, kStutter, c.amount);
    const size_t frames = 3 * static_cast<size_t>(c.loop) + 1000;
    const auto in = mtNoise(frames, 0.5f, 5);
    SixteenthClock clock;  // beat 0: tick at the first frame
    const auto out = render(*fx, s, clock, in, 512);
    size_t checked = 0;
    for (size_t f = 100; f < frames; ++f) {
      const size_t inPass = f % c.loop;
      if (f >= size_t(c.loop) && inPass < 50) continue;  // restart crossfade
      const size_t src = f < size_t(c.loop) ? f : inPass;
      ASSERT_EQ(out[2 * f], in[2 * src]) << "tempo " << c.tempo << " frame " << f;
      ASSERT_EQ(out[2 * f + 1], in[2 * src + 1]);
      ++checked;
    }
    EXPECT_GT(checked, frames / 2);
  }
}

// The stop comes with the tick of a step, or on its own where the transport
// stops between two steps.
TEST(StutterEffect, StoppingTheTransportEndsTheLoop) {
  for (bool onAStep : {true, false}) {
    AudioSettings s;
    auto fx = std::make_unique<StutterEffect>(s, kStutter);
    EXPECT_EQ(fx->getName(), "STUTTER");
    setAmount(s, kStutter, 1.0f);
    FloatBuffer block(2 * 2000);
    fx->tick(0, 0, true);
    fx->process(block);
    if (onAStep)
      fx->tick(1, 0, false);
    else
      fx->transportStopped();
    const auto in = mtNoise(2000, 0.5f, 6);
    std::copy(in.begin(), in.end(), block.begin());
    fx->process(block);
    // The loop (of silence) fades out by 0.01 per frame.
    for (size_t f = 0; f < 2000; ++f) {
      if (f < 95) {
        ASSERT_NE(block[2 * f], in[2 * f]) << f << (onAStep ? " on a step" : " between steps");
      } else if (f > 101) {
        ASSERT_EQ(block[2 * f], in[2 * f]) << f << (onAStep ? " on a step" : " between steps");
      }
    }
  }
}

TEST(StutterEffect, AmountZeroEndsTheLoop) {
  AudioSettings s;
  auto fx = std::make_unique<StutterEffect>(s, kStutter);
  setAmount(s, kStutter, 1.0f);
  FloatBuffer block(2 * 2000);
  fx->tick(0, 0, true);
  fx->process(block);
  setAmount(s, kStutter, 0.0f);
  const auto in = mtNoise(2000, 0.5f, 7);
  std::copy(in.begin(), in.end(), block.begin());
  fx->process(block);
  EXPECT_EQ(std::vector<float>(block.begin() + 200, block.end()),
            std::vector<float>(in.begin() + 200, in.end()));
}

// Every corner of tempo, rate and block size: under AddressSanitizer this
// proves the loop and its tail stay inside the recording.
TEST(StutterEffect, StaysInsideItsRecordingAtEveryTempoAndRate) {
  expectFiniteAtEveryTempoAndRate<StutterEffect>(kStutter, mtNoise(200000, 0.5f, 8), [](size_t start) {
    return start < 190000 ? 0.01f + 0.99f * (start % 3 == 0) : 0.0f;
  });
}

// Hours of running advance the write position far past the recording; it
// must neither overflow nor come back to overwrite the loop.
TEST(StutterEffect, WritePositionNeverWrapsAround) {
  AudioSettings s;
  auto fx = std::make_unique<StutterEffect>(s, kStutter);
  fx->writePosition = INT_MAX - 5;  // as after many hours
  fx->playPosition = 10;
  FloatBuffer block(2 * 256);
  for (int i = 0; i < 10; ++i) fx->process(block);
  EXPECT_GE(fx->writePosition, StutterEffect::kRecordFrames);
  EXPECT_LE(fx->playPosition, StutterEffect::kMaxLoopFrames + 1);
}

TEST(StutterEffect, NonFiniteInputIsNotRecorded) {
  AudioSettings s;
  auto fx = std::make_unique<StutterEffect>(s, kStutter);
  setAmount(s, kStutter, 1.0f);
  auto in = mtNoise(6000, 0.5f, 9);
  in[2 * 10] = NAN;
  in[2 * 11 + 1] = INFINITY;
  SixteenthClock clock;
  const auto out = render(*fx, s, clock, in, 256);
  EXPECT_TRUE(allFinite(std::vector<float>(out.begin() + 2 * 1400, out.end())));
}

TEST(StutterEffect, ProcessAllocatesNothing) {
  AudioSettings s;
  auto fx = std::make_unique<StutterEffect>(s, kStutter);
  setAmount(s, kStutter, 0.7f);
  FloatBuffer block(2 * 4096);
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 30; ++i) {
    fx->tick(i % 16, 7, true);
    fx->process(block);
  }
  EXPECT_EQ(counter.count(), 0u);
}

// At rest the recording goes on in bulk: frame f of a block lands at write
// position + 1 + f while that lies inside the recording (a capture point set
// by a tick before the block starts it below 0), and the position stops at
// the recording's end.
TEST(StutterEffect, RecordsAtRestFrameByFrameFromTheWritePosition) {
  struct Case {
    int start;  // write position before the block
    size_t frames;
  };
  const Case cases[] = {{0, 256}, {-37, 256}, {-300, 256}, {StutterEffect::kRecordFrames - 5, 256},
                        {StutterEffect::kRecordFrames, 64}, {1000, 1}};
  for (const Case& c : cases) {
    AudioSettings settings;
    StutterEffect fx(settings, kStutter);
    fx.writePosition = c.start;
    FloatBuffer block(2 * c.frames);
    for (size_t i = 0; i < block.size(); ++i) block[i] = 0.001f * static_cast<float>(i + 1);
    if (block.size() > 5) block[5] = std::numeric_limits<float>::infinity();
    const FloatBuffer in = block;
    fx.process(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), in.begin())) << c.start;  // passes unchanged
    long w = c.start;
    for (size_t f = 0; f < c.frames && w < StutterEffect::kRecordFrames; ++f) {
      ++w;
      if (w < 0 || w >= StutterEffect::kRecordFrames) continue;
      const float left = std::isfinite(in[2 * f]) ? in[2 * f] : 0.0f;
      const float right = std::isfinite(in[2 * f + 1]) ? in[2 * f + 1] : 0.0f;
      ASSERT_EQ(fx.recording[2 * static_cast<size_t>(w)], left) << c.start << " frame " << f;
      ASSERT_EQ(fx.recording[2 * static_cast<size_t>(w) + 1], right) << c.start << " frame " << f;
    }
    EXPECT_EQ(fx.writePosition, w) << c.start;
  }
}
