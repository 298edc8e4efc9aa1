#include "engine/effects/TempoDelayEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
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

// Without any tick (a stopped host between two steps) the taps follow the
// tempo and rate of the block, also when they change: amount 1 echoes a half
// note later.
TEST(TempoDelayEffect, TapsFollowTheTempoWithoutTicks) {
  struct Change {
    float tempo, rate;
    long halfNote;  // int(2 x rate / (tempo / 60)) in single precision
  };
  const Change changes[] = {{97, 48000, 59381}, {120, 48000, 48000}, {174, 44100, 30413}};
  AudioSettings s;
  auto fx = std::make_unique<TempoDelayEffect>(s, kTempoDelay);
  setAmount(s, kTempoDelay, 1.0f);
  for (const Change& c : changes) {
    s.tempo = c.tempo;
    s.sampleRate = c.rate;
    render(*fx, silence(70000), 512);  // earlier echoes die away, the gains settle
    const auto out = render(*fx, impulse(static_cast<size_t>(c.halfNote + 100)), 512);
    for (int channel : {0, 1}) {
      // The echo's loudest frame: 0.99 x 0.4, the frame after the tap's.
      size_t loudest = 100;
      for (size_t f = 100; f < out.size() / 2; ++f)
        if (std::fabs(out[2 * f + channel]) > std::fabs(out[2 * loudest + channel])) loudest = f;
      EXPECT_EQ(static_cast<long>(loudest), c.halfNote + 1) << c.tempo << " channel " << channel;
    }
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

// A line's block pass gives, to the bit, what its one-sample process gives
// inside the effect's mix, whatever the taps (a tap of 0 reads each slot just
// before it is overwritten; taps of 1 to 3 read the frames just written),
// while the gains glide and once they have settled, across the line's wrap.
TEST(TempoDelayEffect, BlockPassMatchesTheSampleByStepLine) {
  using Taps = std::array<int, TempoDelayEffect::TapLine::kNumTaps>;
  for (const Taps& taps : {Taps{5512, 11024, 16536, 22050, 44100}, Taps{0, 2, 7, 100, 146999},
                           Taps{4, 5, 6, 3, 1}}) {
    AudioSettings s;
    TempoDelayEffect::TapLine block(s), sample(s);
    block.taps = sample.taps = taps;
    const auto in = mtNoise(160000, 0.5f, 21);
    const size_t sizes[] = {256, 1, 37, 255, 4, 100, 3};
    std::vector<float> out(in), expected(in);
    std::vector<float> mixes;
    size_t pos = 0, b = 0;
    float mix = 0;
    while (pos < in.size() / 2) {
      const size_t n = std::min(sizes[b++ % std::size(sizes)], in.size() / 2 - pos);
      // A new tap now and then; the gains glide toward it, then settle.
      if (b % 97 == 1) {
        block.targets.fill(0.0f);
        block.targets[(b / 97) % 5] = 1.0f;
        sample.targets = block.targets;
      }
      mixes.resize(n);
      for (size_t i = 0; i < n; ++i) mixes[i] = mix = std::min(1.0f, mix + 0.003f);
      block.run(out.data() + 2 * pos, mixes.data(), n);
      for (size_t i = 0; i < n; ++i) {
        const float dry = expected[2 * (pos + i)];
        expected[2 * (pos + i)] = mixes[i] * sample.process(dry * mixes[i]) + (1 - mixes[i]) * dry;
      }
      pos += n;
    }
    size_t differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
      if (std::memcmp(&out[i], &expected[i], sizeof(float)) != 0) ++differing;
    EXPECT_EQ(differing, 0u) << "taps " << taps[0] << " " << taps[1];
    EXPECT_EQ(block.writePosition, sample.writePosition);
  }
}

TEST(TempoDelayEffect, SurvivesExtremeInput) {
  expectSurvivesExtremeInput<TempoDelayEffect>(kTempoDelay, {0.0f, 0.3f, 1.0f});
}
