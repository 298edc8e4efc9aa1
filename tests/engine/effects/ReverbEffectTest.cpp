#include "engine/effects/ReverbEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// One step of the per-frame level glide: 5 % toward the target.
double glide(double level, double target, int frames) {
  for (int i = 0; i < frames; ++i) level = static_cast<float>(0.95 * level + 0.05 * target);
  return level;
}

// Least-squares slope, in dB per second, of the windowed level of x between
// two times.
double decaySlope(const std::vector<float>& x, double from, double to, double rate) {
  const size_t window = static_cast<size_t>(rate / 20);
  std::vector<double> t, db;
  for (size_t s = static_cast<size_t>(from * rate); s + window <= static_cast<size_t>(to * rate);
       s += window) {
    t.push_back((s + window / 2.0) / rate);
    db.push_back(toDb(rms(x, s, window)));
  }
  double mt = 0, md = 0;
  for (size_t i = 0; i < t.size(); ++i) mt += t[i], md += db[i];
  mt /= t.size(), md /= t.size();
  double num = 0, den = 0;
  for (size_t i = 0; i < t.size(); ++i) num += (t[i] - mt) * (db[i] - md), den += (t[i] - mt) * (t[i] - mt);
  return num / den;
}

}  // namespace

TEST(ReverbEffect, AtRestPassesTheSoundUnchanged) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  EXPECT_EQ(fx->getName(), "REVERB");
  EXPECT_FALSE(fx->isBipolar());
  const auto in = mtNoise(20000, 0.5f, 1);
  EXPECT_EQ(render(*fx, in, 256), in);
  FloatBuffer one(1), none;
  one[0] = 0.25f;
  setAmount(s, kReverb, 1);
  fx->process(one);
  fx->process(none);
  EXPECT_EQ(one[0], 0.25f);
}

// The first block at amount 1: mix 0.2, wet target 3 x 0.4 x 0.36 = 0.432, dry
// target 0.64. The left combs' shortest delay is 1116 frames, the right's 1139;
// the all-passes pass their input straight through (four sign flips).
TEST(ReverbEffect, ImpulseArrivesAtTheShortestCombDelays) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  setAmount(s, kReverb, 1);
  FloatBuffer block(2 * 2048);
  block[0] = block[1] = 1.0f;
  fx->process(block);
  const auto out = std::vector<float>(block.begin(), block.end());
  const auto left = channel(out, 0), right = channel(out, 1);

  // Construction glides the dry level from 0 toward 1 over 32 frames.
  const double dry0 = glide(0.0, 1.0, 32);
  EXPECT_NEAR(left[0], glide(dry0, 0.64, 1), 1e-5);
  for (int i = 1; i < 1116; ++i) ASSERT_EQ(left[i], 0.0f) << i;
  for (int i = 1; i < 1139; ++i) ASSERT_EQ(right[i], 0.0f) << i;
  const double input = 2 * 0.015;
  EXPECT_NEAR(left[1116], input * 0.432, 1e-5);
  EXPECT_NEAR(right[1139], input * 0.432, 1e-5);
}

// Opposite channels sum to nothing at the reverb's input, so the output is the
// dry level times the input: the block-by-block mix schedule made audible.
TEST(ReverbEffect, DryLevelFollowsTheMixScheduleAndMutesAfterTheFade) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  const int block = 256, onBlocks = 6, offBlocks = 40;
  const size_t frames = (onBlocks + offBlocks) * block;
  const auto in = stereo(Mono(frames, 0.5f), Mono(frames, -0.5f));
  auto out = render(*fx, in, block, [&](size_t start) {
    setAmount(s, kReverb, start < size_t(onBlocks * block) ? 1.0f : 0.0f);
  });

  double mix = 0, dry = glide(0.0, 1.0, 32);
  int mutedBlock = -1;
  for (int b = 0; b < onBlocks + offBlocks; ++b) {
    const double v = b < onBlocks ? 1.0 : 0.0;
    mix = static_cast<float>(0.8 * mix + 0.2 * v);
    const double w = 1 - (mix - 1) * (mix - 1);
    const double dryTarget = 2 * std::clamp((1 - w) * 0.5, 0.25, 0.5);
    if (mix < 0.001) {
      if (mutedBlock < 0) mutedBlock = b;
      for (int i = 0; i < block; ++i) ASSERT_EQ(out[2 * (b * block + i)], 0.5f) << b;
      continue;
    }
    for (int i = 0; i < block; ++i) {
      dry = glide(dry, dryTarget, 1);
      ASSERT_NEAR(out[2 * (b * block + i)], 0.5 * dry, 1e-5) << "block " << b << " frame " << i;
      ASSERT_NEAR(out[2 * (b * block + i) + 1], -0.5 * dry, 1e-5);
    }
  }
  // 0.8^k falls below 0.001 after about 31 blocks.
  EXPECT_GT(mutedBlock, onBlocks + 25);
}

// After the level has decayed the memory is cleared: switching on again over
// silence gives silence, not the old tail.
TEST(ReverbEffect, FadedOutModelIsCleared) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  setAmount(s, kReverb, 1);
  render(*fx, mtNoise(44100, 0.5f, 2), 256);
  setAmount(s, kReverb, 0);
  const auto tail = render(*fx, silence(256 * 40), 256);
  EXPECT_GT(rms(tail, 0, 512), 1e-3);  // the tail was still ringing when muted
  setAmount(s, kReverb, 1);
  const auto after = render(*fx, silence(44100), 256);
  EXPECT_EQ(rms(after, 0, after.size()), 0.0);
}

namespace {

// One nonzero sample in otherwise silent input: where it falls decides which
// pass of the model first takes it in.
struct ReverbDirtCase {
  const char* name;
  size_t blockFrames;
  size_t frame;
  int channel;
};

class ReverbEffectMute : public ::testing::TestWithParam<ReverbDirtCase> {};

}  // namespace

// A model that has taken in only silence since it was cleared has nothing to
// clear; one that has taken in a single sample anywhere in a block (either
// channel, any pass) must still be cleared when it fades out: switching on
// again over silence then gives exact silence.
TEST_P(ReverbEffectMute, OneSampleInIsClearedAfterTheFade) {
  const ReverbDirtCase c = GetParam();
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  render(*fx, silence(c.blockFrames * 4), c.blockFrames);  // at rest: muted at once
  setAmount(s, kReverb, 1);
  render(*fx, silence(c.blockFrames * 3), c.blockFrames);
  Signal one = silence(c.blockFrames);
  one[2 * c.frame + static_cast<size_t>(c.channel)] = 0.9f;
  render(*fx, one, c.blockFrames);
  setAmount(s, kReverb, 0);
  render(*fx, silence(c.blockFrames * 40), c.blockFrames);  // fades out and mutes
  setAmount(s, kReverb, 1);
  const auto after = render(*fx, silence(8192), c.blockFrames);
  EXPECT_EQ(rms(after, 0, after.size()), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ReverbEffectMute,
    ::testing::Values(ReverbDirtCase{"FirstFrameLeft", 64, 0, 0},
                      ReverbDirtCase{"LastFrameRight", 64, 63, 1},
                      ReverbDirtCase{"SecondPassRight", 512, 300, 1},
                      ReverbDirtCase{"OddBlockLeft", 37, 36, 0}),
    [](const ::testing::TestParamInfo<ReverbDirtCase>& info) { return std::string(info.param.name); });

// The longest comb's lowest modes set the late decay: at room size r the loop
// gain is 0.28 r + 0.7 per comb length, so the level falls between
// 20 log10(g) x 44100 / 1617 and 20 log10(g) x 44100 / 1116 dB per second.
TEST(ReverbEffect, TailDecaysAtTheRoomSizeRate) {
  for (float amount : {1.0f, 0.5f}) {
    AudioSettings s;
    auto fx = std::make_unique<ReverbEffect>(s, kReverb);
    setAmount(s, kReverb, amount);
    render(*fx, silence(256 * 60), 256);
    const double seconds = amount == 1.0f ? 5.0 : 1.2;
    const auto in = impulse(static_cast<size_t>(44100 * seconds));
    const auto left = channel(render(*fx, in, 256), 0);
    const double g = 0.28 * (0.99 * amount) + 0.7;
    const double slowest = 20 * std::log10(g) * 44100 / 1617;
    const double fastest = 20 * std::log10(g) * 44100 / 1116;
    const double slope = amount == 1.0f ? decaySlope(left, 1.0, 5.0, 44100) : decaySlope(left, 0.2, 1.0, 44100);
    EXPECT_LT(slope, slowest) << "amount " << amount;
    EXPECT_GT(slope, fastest) << "amount " << amount;
  }
}

TEST(ReverbEffect, NonFiniteInputDoesNotPoisonTheTail) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  setAmount(s, kReverb, 1);
  auto in = mtNoise(44100, 0.5f, 3);
  in[2000] = NAN;
  in[2001] = INFINITY;
  const auto out = render(*fx, in, 256);
  const std::vector<float> later(out.begin() + 2 * 8000, out.end());
  EXPECT_TRUE(allFinite(later));
  EXPECT_GT(rms(later, 0, later.size()), 0.05);
}

TEST(ReverbEffect, ProcessAllocatesNothing) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  FloatBuffer block(2 * 4096);
  testsupport::AllocationCounter counter;
  for (float a : {1.0f, 0.0f}) {
    setAmount(s, kReverb, a);
    for (int i = 0; i < 40; ++i) fx->process(block);
  }
  EXPECT_EQ(counter.count(), 0u);
}

namespace {

// Sets the unit to read and make denormals as zero (as the engine's audio
// thread does) for as long as it lives.
struct FlushDenormals {
#if defined(__SSE2__)
  FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
  ~FlushDenormals() { _mm_setcsr(saved); }
  unsigned saved;
#endif
};

// On, lower, off long enough to mute, on again, in blocks of every size.
std::vector<float> renderSchedule(const std::vector<float>& in) {
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  const size_t sizes[] = {256, 1, 37, 1000, 333, 4096, 64};
  std::vector<float> out;
  size_t pos = 0, b = 0;
  FloatBuffer block;
  while (pos < in.size() / 2) {
    const size_t n = std::min(sizes[b++ % std::size(sizes)], in.size() / 2 - pos);
    const size_t t = pos / 4410;
    setAmount(s, kReverb, t < 6 ? 1.0f : t < 10 ? 0.4f : t < 30 ? 0.0f : 0.8f);
    block.assign(in.begin() + static_cast<std::ptrdiff_t>(2 * pos),
                 in.begin() + static_cast<std::ptrdiff_t>(2 * (pos + n)));
    fx->process(block);
    out.insert(out.end(), block.begin(), block.end());
    pos += n;
  }
  return out;
}

}  // namespace

// With denormals flushed the model skips cleaning values that cannot need it:
// on ordinary sound the output is the same to the bit either way.
TEST(ReverbEffect, SameSoundWhetherOrNotDenormalsAreFlushed) {
  const auto in = mtNoise(44100 * 4, 0.5f, 11);
  const auto plain = renderSchedule(in);
  std::vector<float> flushed;
  {
    FlushDenormals flush;
    flushed = renderSchedule(in);
  }
  ASSERT_EQ(plain.size(), flushed.size());
  size_t differing = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (std::memcmp(&plain[i], &flushed[i], sizeof(float)) != 0) ++differing;
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(rms(flushed, 2 * 44100, 44100), 0.05);
}

// Huge, infinite and NaN input, with and without flushing: once it has passed,
// the reverb sounds again and stays finite.
TEST(ReverbEffect, SurvivesExtremeInput) {
  expectSurvivesExtremeInput<ReverbEffect>(kReverb, {0.0f, 0.5f, 1.0f});
  FlushDenormals flush;
  expectSurvivesExtremeInput<ReverbEffect>(kReverb, {0.0f, 0.5f, 1.0f});
  AudioSettings s;
  auto fx = std::make_unique<ReverbEffect>(s, kReverb);
  setAmount(s, kReverb, 1);
  auto in = mtNoise(44100, 0.5f, 12);
  in[3000] = 3e38f;
  in[3001] = 3e38f;
  in[5000] = NAN;
  const auto out = render(*fx, in, 256);
  const std::vector<float> later(out.begin() + 2 * 20000, out.end());
  EXPECT_TRUE(allFinite(later));
  EXPECT_GT(rms(later, 0, later.size()), 0.05);
}
