#include "engine/effects/TempoDelayEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// First frame at or after `from` whose sample on `channel` is not 0.
long firstSound(const std::vector<float>& out, int channel, size_t from) {
  for (size_t f = from; f < out.size() / 2; ++f)
    if (out[2 * f + channel] != 0.0f) return static_cast<long>(f);
  return -1;
}

}  // namespace

// After the taps have glided in, an impulse echoes after the selected tap on
// each channel: left tap int(a x 4.99), right int((a - 0.1) x 4.99). The
// line stores 0.99 y[n-1] - 0.32 y[n], so the echo is -0.32 x 0.4 then
// 0.99 x 0.4 a frame later.
TEST(TempoDelayEffect, ImpulseEchoesAtTheSelectedTaps) {
  struct Case {
    float tempo, rate, amount;
    long left, right;
  };
  // 120 BPM at 44.1 kHz: taps 5512, 11024, 16536, 22050, 44100.
  const Case cases[] = {
      {120, 44100, 0.1f, 5512, 5512},   {120, 44100, 0.3f, 11024, 5512},
      {120, 44100, 0.5f, 16536, 11024}, {120, 44100, 0.7f, 22050, 16536},
      {120, 44100, 1.0f, 44100, 44100},
      // Half a note would be 288,000 frames: limited to the 147,000-sample line.
      {40, 96000, 1.0f, 146999, 146999},
  };
  for (const Case& c : cases) {
    AudioSettings s;
    s.tempo = c.tempo;
    s.sampleRate = c.rate;
    auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
    setAmount(s, kTempoDelay, c.amount);
    fx->tick(0, 0, true);
    render(*fx, silence(20000), 512);  // mix and tap gains settle
    const auto out = render(*fx, impulse(static_cast<size_t>(c.left + 100)), 512);
    EXPECT_EQ(firstSound(out, 0, 1), c.left) << c.amount << " @ " << c.tempo;
    EXPECT_EQ(firstSound(out, 1, 1), c.right) << c.amount << " @ " << c.tempo;
    EXPECT_NEAR(out[2 * c.left], -0.32 * 0.4, 1e-4);
    EXPECT_NEAR(out[2 * (c.left + 1)], 0.99 * 0.4, 1e-4);
  }
}

// Once faded out the lines are cleared: switching on again over silence
// gives silence. The clearing happens once, not on every idle block.
TEST(TempoDelayEffect, FadedOutLinesAreClearedOnce) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  EXPECT_EQ(fx->getName(), "TEMPO DELAY");
  setAmount(s, kTempoDelay, 0.6f);
  fx->tick(0, 0, true);
  render(*fx, mtNoise(30000, 0.5f, 4), 256);
  setAmount(s, kTempoDelay, 0.0f);
  render(*fx, silence(1024), 256);
  EXPECT_FALSE(fx->fadedOut);
  // A mark in the idle line survives further idle blocks.
  fx->left.buffer[7] = 0.5f;
  render(*fx, silence(1024), 256);
  EXPECT_EQ(fx->left.buffer[7], 0.5f);
  fx->left.buffer[7] = 0.0f;

  setAmount(s, kTempoDelay, 0.6f);
  const auto out = render(*fx, silence(60000), 256);
  EXPECT_EQ(rms(out, 0, out.size()), 0.0);
}

TEST(TempoDelayEffect, AtRestPassesTheSoundUnchanged) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  const auto in = mtNoise(10000, 0.5f, 5);
  SixteenthClock clock;
  EXPECT_EQ(render(*fx, s, clock, in, 256), in);
}

// Every corner of tempo, rate and block size: under AddressSanitizer this
// proves the taps stay inside the lines.
TEST(TempoDelayEffect, StaysInsideItsLinesAtEveryTempoAndRate) {
  expectFiniteAtEveryTempoAndRate<TempoDelayEffect>(kTempoDelay, mtNoise(100000, 0.5f, 8), [](size_t start) {
    return static_cast<float>((start / 7000) % 6) / 5.0f;
  });
}

TEST(TempoDelayEffect, NonFiniteInputDoesNotPoisonTheLines) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  setAmount(s, kTempoDelay, 0.2f);
  fx->tick(0, 0, true);
  auto in = mtNoise(60000, 0.5f, 6);
  in[2 * 500] = NAN;
  in[2 * 501 + 1] = -INFINITY;
  const auto out = render(*fx, in, 256);
  EXPECT_TRUE(allFinite(std::vector<float>(out.begin() + 2 * 502, out.end())));
}

TEST(TempoDelayEffect, ProcessAllocatesNothing) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  FloatBuffer block(2 * 4096);
  testsupport::AllocationCounter counter;
  for (float a : {0.8f, 0.0f, 0.0f, 0.0f}) {
    setAmount(s, kTempoDelay, a);
    fx->tick(2, 9, true);
    for (int i = 0; i < 5; ++i) fx->process(block);
  }
  EXPECT_EQ(counter.count(), 0u);
}
