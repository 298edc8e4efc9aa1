#include "engine/effects/TempoDelayEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FxaTestUtil.h"
#include "support/AllocationCounter.h"

using namespace fxa;

namespace {

constexpr int kTempoDelay = 11;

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
    fxaSetAmount(s, kTempoDelay, c.amount);
    fx->tick(0, 0, true);
    fxaRender(*fx, s, std::vector<float>(2 * 20000, 0.0f), 512);  // mix and tap gains settle
    std::vector<float> in(2 * static_cast<size_t>(c.left + 100), 0.0f);
    in[0] = in[1] = 1.0f;
    const auto out = fxaRender(*fx, s, in, 512);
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
  fxaSetAmount(s, kTempoDelay, 0.6f);
  fx->tick(0, 0, true);
  fxaRender(*fx, s, fxaNoise(30000, 4), 256);
  fxaSetAmount(s, kTempoDelay, 0.0f);
  fxaRender(*fx, s, std::vector<float>(2 * 1024, 0.0f), 256);
  EXPECT_FALSE(fx->fadedOut);
  // A mark in the idle line survives further idle blocks.
  fx->left.buffer[7] = 0.5f;
  fxaRender(*fx, s, std::vector<float>(2 * 1024, 0.0f), 256);
  EXPECT_EQ(fx->left.buffer[7], 0.5f);
  fx->left.buffer[7] = 0.0f;

  fxaSetAmount(s, kTempoDelay, 0.6f);
  const auto out = fxaRender(*fx, s, std::vector<float>(2 * 60000, 0.0f), 256);
  EXPECT_EQ(fxaRms(out, 0, out.size()), 0.0);
}

TEST(TempoDelayEffect, AtRestPassesTheSoundUnchanged) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  const auto in = fxaNoise(10000, 5);
  FxaClock clock;
  EXPECT_EQ(fxaRender(*fx, s, in, 256, &clock), in);
}

// Every corner of tempo, rate and block size: under AddressSanitizer this
// proves the taps stay inside the lines.
TEST(TempoDelayEffect, StaysInsideItsLinesAtEveryTempoAndRate) {
  const auto in = fxaNoise(100000, 8);
  for (int block : {1, 333, 4096}) {
    AudioSettings s;
    auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
    for (const FxaCorner& c : fxaCorners()) {
      s.tempo = c.tempo;
      s.sampleRate = c.sampleRate;
      FxaClock clock;
      const auto out = fxaRender(*fx, s, in, block, &clock, [&](size_t start) {
        fxaSetAmount(s, kTempoDelay, static_cast<float>((start / 7000) % 6) / 5.0f);
      });
      ASSERT_TRUE(fxaAllFinite(out)) << c.tempo << " " << c.sampleRate << " " << block;
    }
  }
}

TEST(TempoDelayEffect, NonFiniteInputDoesNotPoisonTheLines) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  fxaSetAmount(s, kTempoDelay, 0.2f);
  fx->tick(0, 0, true);
  auto in = fxaNoise(60000, 6);
  in[2 * 500] = NAN;
  in[2 * 501 + 1] = -INFINITY;
  const auto out = fxaRender(*fx, s, in, 256);
  EXPECT_TRUE(fxaAllFinite(std::vector<float>(out.begin() + 2 * 502, out.end())));
}

TEST(TempoDelayEffect, ProcessAllocatesNothing) {
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  FloatBuffer block(2 * 4096);
  testsupport::AllocationCounter counter;
  for (float a : {0.8f, 0.0f, 0.0f, 0.0f}) {
    fxaSetAmount(s, kTempoDelay, a);
    fx->tick(2, 9, true);
    for (int i = 0; i < 5; ++i) fx->process(block);
  }
  EXPECT_EQ(counter.count(), 0u);
}
