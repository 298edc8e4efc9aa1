#include "engine/effects/PitchEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// Semitones for an amount: linear from +-0.04 around the centre to +-12 at
// the ends, 0 inside.
double semitonesFor(double amount) {
  const double d = amount - 0.5;
  if (std::fabs(d) <= 0.04) return 0;
  return d > 0 ? 12 * (d - 0.04) / 0.46 : -12 * (-d - 0.04) / 0.46;
}

}  // namespace

TEST(PitchEffect, NameAndPolarity) {
  AudioSettings s;
  auto fx = std::make_unique<PitchEffect>(s, kPitch);
  EXPECT_EQ(fx->getName(), "PITCH");
  EXPECT_TRUE(fx->isBipolar());
}

// The strongest tone of a 441 Hz sine, once the shifted sound is fully
// faded in, lies at 441 x 2^(semitones / 12).
TEST(PitchEffect, SinePeakMovesByTheAmountsRatio) {
  for (float amount : {1.0f, 0.0f, 0.77f, 0.25f}) {
    AudioSettings s;
    auto fx = std::make_unique<PitchEffect>(s, kPitch);
    setAmount(s, kPitch, amount);
    const size_t frames = 44100;
    const auto out = channel(render(*fx, sine(441.0, 44100.0, frames, 0.5), 256), 0);
    const double want = 441 * std::pow(2.0, semitonesFor(amount) / 12);
    // Periodic Hann window, scanned in 1 Hz steps.
    const auto segment = windowed(out.data() + (frames - 16384), 16384, 1, Window::Hann);
    const double got = peakFrequency(segment, 44100, 100, 1500, 1.0);
    EXPECT_NEAR(got, want, 2.0) << "amount " << amount;
  }
  EXPECT_NEAR(semitonesFor(0.77), 6.0, 1e-9);
  EXPECT_NEAR(semitonesFor(0.75), 5.478, 1e-3);
}

TEST(PitchEffect, NeutralAmountsLeaveTheSoundBitExact) {
  for (float amount : {0.5f, 0.46f, 0.539f}) {
    for (int block : {1, 256, 4096}) {
      AudioSettings s;
      auto fx = std::make_unique<PitchEffect>(s, kPitch);
      setAmount(s, kPitch, amount);
      const auto in = mtNoise(20000, 0.5f, 4);
      EXPECT_EQ(render(*fx, in, block), in) << amount << " " << block;
    }
  }
}

// Opposite channels make a silent mono mix, so the output is (1 - mix) x the
// input: the fade schedule made audible. 10,000 frames in; 9 blocks held after
// returning to the centre; the 10th starts 10,000 frames out.
TEST(PitchEffect, FadesInHoldsNineBlocksAndFadesOut) {
  AudioSettings s;
  auto fx = std::make_unique<PitchEffect>(s, kPitch);
  const int block = 500;
  const size_t onFrames = 12000, frames = onFrames + 9 * block + 12000;
  const auto in = stereo(Mono(frames, 0.5f), Mono(frames, -0.5f));
  const auto out = render(*fx, in, block, [&](size_t start) {
    setAmount(s, kPitch, start < onFrames ? 1.0f : 0.5f);
  });
  const auto mixAt = [&](size_t i) { return 1.0 - out[2 * i] / 0.5; };
  for (size_t i = 0; i < 9990; ++i) ASSERT_NEAR(mixAt(i), (i + 1) * 1e-4, 1e-3) << i;
  for (size_t i = 10010; i < onFrames + 9 * block; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
  const size_t fadeStart = onFrames + 9 * block;
  for (size_t i = 0; i < 9990; ++i)
    ASSERT_NEAR(mixAt(fadeStart + i), 1 - (i + 1) * 1e-4, 1e-3) << "fading frame " << i;
  for (size_t i = fadeStart + 10010; i < frames; ++i) ASSERT_EQ(out[2 * i], 0.5f) << i;
  for (size_t i = 0; i < frames; ++i) ASSERT_EQ(out[2 * i + 1], -out[2 * i]);
}

TEST(PitchEffect, TinyBlocksPassUnchanged) {
  AudioSettings s;
  auto fx = std::make_unique<PitchEffect>(s, kPitch);
  setAmount(s, kPitch, 1.0f);
  FloatBuffer one(1), none;
  one[0] = 0.75f;
  fx->process(one);
  fx->process(none);
  EXPECT_EQ(one[0], 0.75f);
}

TEST(PitchEffect, ProcessAllocatesNothingAtAnyBlockSize) {
  AudioSettings s;
  auto fx = std::make_unique<PitchEffect>(s, kPitch);
  setAmount(s, kPitch, 0.9f);
  FloatBuffer big(2 * 10000), small(2), mid(2 * 4096);
  testsupport::AllocationCounter counter;
  fx->process(big);
  fx->process(small);
  fx->process(mid);
  EXPECT_EQ(counter.count(), 0u);
}
