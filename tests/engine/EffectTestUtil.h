#pragma once

// Helpers for the effect tests: effect numbers, amounts, block rendering with
// an engine-like sixteenth-note clock, an effect on its own settings, and the
// real-time checks every effect must pass. Signals and measurements come from
// support/AudioMeasure.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/effects/ChainEffect.h"
#include "framework/core/FloatBuffer.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

namespace effecttest {

using audiomeasure::Signal;

// Effect numbers (column of the scene amounts).
enum : int {
  kCrush = 0,
  kPitch = 1,
  kComb = 2,
  kRing = 3,
  kReverb = 4,
  kStutter = 5,
  kGate = 6,
  kFilter = 7,
  kCutter = 8,
  kReverse = 9,
  kDub = 10,
  kTempoDelay = 11,
  kTalkbox = 12,
  kVibroFlange = 13,
  kDirty = 14,
  kCompressor = 15,
};

// Sets the amount of effect `index` in the current scene.
inline void setAmount(AudioSettings& settings, int index, float amount) {
  settings.preset.scenes[settings.preset.currScene].values[index] = amount;
}

// The engine's sixteenth-note clock: from a beat position (quarter notes) at
// the start of a block, at most one tick per block, with its frame offset.
struct SixteenthClock {
  double beat = 0;
  bool playing = true;

  void tickBlock(ChainEffect& fx, const AudioSettings& s, int frames) {
    if (!(s.tempo > 0 && s.sampleRate > 0 && std::isfinite(s.tempo))) {
      fx.tick(0, 0, playing);  // no usable tempo: tick every block
      return;
    }
    const double six = beat * 4;
    const double n = std::trunc(six);
    const double f = six - n;
    const int step = static_cast<int>(std::fmod(n, 16.0));
    if (f == 0) {
      fx.tick(step, 0, playing);
    } else {
      const double d = (1 - f) * 15 * static_cast<double>(s.sampleRate) / s.tempo;
      if (d < frames) fx.tick((step + 1) % 16, static_cast<int>(d), playing);
    }
    beat += frames * static_cast<double>(s.tempo) / (60.0 * s.sampleRate);
  }
};

// Runs interleaved stereo `in` through fx in blocks of blockFrames frames (the
// last one shorter). `beforeBlock(startFrame, frames)` runs before each block.
inline Signal renderBlocks(ChainEffect& fx, const Signal& in, size_t blockFrames,
                           const std::function<void(size_t, int)>& beforeBlock) {
  Signal out(in.size());
  FloatBuffer block(blockFrames * 2);
  const size_t frames = in.size() / 2;
  for (size_t start = 0; start < frames; start += blockFrames) {
    const size_t n = std::min(frames - start, blockFrames);
    if (beforeBlock) beforeBlock(start, static_cast<int>(n));
    block.resize(n * 2);
    std::copy(in.begin() + 2 * start, in.begin() + 2 * (start + n), block.begin());
    fx.process(block);
    std::copy(block.begin(), block.end(), out.begin() + 2 * start);
  }
  return out;
}

// `beforeBlock(startFrame)` may change amounts between blocks.
inline Signal render(ChainEffect& fx, const Signal& in, size_t blockFrames,
                     const std::function<void(size_t)>& beforeBlock = {}) {
  return renderBlocks(fx, in, blockFrames, [&](size_t start, int) {
    if (beforeBlock) beforeBlock(start);
  });
}

// The same with `clock` ticking fx before each block, after beforeBlock, at
// the tempo and rate of `settings`.
inline Signal render(ChainEffect& fx, const AudioSettings& settings, SixteenthClock& clock, const Signal& in,
                     size_t blockFrames, const std::function<void(size_t)>& beforeBlock = {}) {
  return renderBlocks(fx, in, blockFrames, [&](size_t start, int frames) {
    if (beforeBlock) beforeBlock(start);
    clock.tickBlock(fx, settings, frames);
  });
}

// Like `render` with a clock, but each step falls on the frame at or after its
// exact position counted from frame 0, so the ticks land on the same frames
// whatever the block size (the engine's clock works from the host's beat
// position, whose rounding can move a step by a frame).
inline Signal renderOnGrid(ChainEffect& fx, const AudioSettings& settings, const Signal& in, size_t blockFrames,
                           const std::function<void(size_t)>& beforeBlock = {}) {
  const double stepFrames = 15.0 * static_cast<double>(settings.sampleRate) / settings.tempo;
  return renderBlocks(fx, in, blockFrames, [&](size_t start, int frames) {
    if (beforeBlock) beforeBlock(start);
    // The first step whose frame, ceil(k x stepFrames), is not before start.
    const double k = std::floor((static_cast<double>(start) - 1.0) / stepFrames) + 1.0;
    const double at = std::ceil(k * stepFrames - 1e-9);
    if (at < static_cast<double>(start) + frames)
      fx.tick(static_cast<int>(std::fmod(k, 16.0)), static_cast<int>(at - static_cast<double>(start)), true);
  });
}

// Every corner of tempo and rate, with two unusable tempi a host might still
// send, at blocks of 1, 333 and 4096 frames with the clock running; the amount
// is amountAt(startFrame) before each block. The output stays finite, and
// under AddressSanitizer this proves the effect stays inside its buffers.
template <class Effect>
void expectFiniteAtEveryTempoAndRate(int index, const Signal& in, const std::function<float(size_t)>& amountAt) {
  struct Corner {
    float tempo;
    float sampleRate;
  };
  static const Corner corners[] = {{1, 192000},  {1, 22050},   {40, 96000}, {120, 44100},
                                   {999, 22050}, {999, 192000}, {0, 48000},  {NAN, 48000}};
  for (int block : {1, 333, 4096}) {
    AudioSettings s;
    auto fx = std::make_unique<Effect>(s, index);
    for (const Corner& c : corners) {
      s.tempo = c.tempo;
      s.sampleRate = c.sampleRate;
      SixteenthClock clock;
      const Signal out = render(*fx, s, clock, in, static_cast<size_t>(block),
                                [&](size_t start) { setAmount(s, index, amountAt(start)); });
      ASSERT_TRUE(audiomeasure::allFinite(out)) << c.tempo << " " << c.sampleRate << " " << block;
    }
  }
}

// One effect on its own settings block; the amount goes into the current scene.
template <class Effect>
class Rig {
 public:
  Rig(int index, float amount, float sampleRate = 48000.0f) : fx(settings, index) {
    settings.sampleRate = sampleRate;
    setAmount(amount);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void setAmount(float a) { effecttest::setAmount(settings, fx.index, a); }

  // Runs `in` through the effect in blocks of `blockFrames` frames.
  Signal run(const Signal& in, size_t blockFrames = 256) { return render(fx, in, blockFrames); }

  AudioSettings settings;
  Effect fx;
};

// The saturator DIRTY and DUB share, in double precision: the inverting cubic
// inside -0.52..0.98, its values at those limits outside.
inline double saturated(double v) {
  if (v <= -0.52) return 0.4715159833431244;
  if (v >= 0.98) return -0.9819365739822388;
  return 1.1 * v * ((0.44577 * v - 0.26276) * v - 1.0815);
}

// ---- checks shared by every effect ----------------------------------------

// After construction and one block of warm-up per mode, process() allocates
// nothing for any amount and any block up to the warm-up size.
template <class Effect>
void expectNoAllocation(int index, std::initializer_list<float> amounts) {
  Rig<Effect> rig(index, 0.0f);
  const Signal source = audiomeasure::noise(1024);
  FloatBuffer block;
  block.assign(source.begin(), source.end());
  for (float a : amounts) {
    rig.setAmount(a);
    rig.fx.process(block);
  }
  size_t allocations;
  {
    testsupport::AllocationCounter counter;
    for (int round = 0; round < 3; ++round) {
      for (float a : amounts) {
        rig.setAmount(a);
        for (size_t frames : {1024u, 1u, 255u, 0u}) {
          block.resize(2 * frames);  // never beyond the capacity from above
          std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(2 * frames), block.begin());
          rig.fx.process(block);
        }
      }
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
}

// NaN, infinities, huge and denormal input samples and out-of-range amounts
// never poison the effect: once they have passed, the output is finite again.
// Blocks of odd sample counts and empty blocks are accepted. Under the
// sanitizer build this also proves that no undefined conversion or shift runs.
template <class Effect>
void expectSurvivesExtremeInput(int index, std::initializer_list<float> amounts) {
  using audiomeasure::noise;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> all(amounts);
  for (float a : {-1.0f, 2.0f, nan, inf, -inf, 1e30f}) all.push_back(a);
  const float bad[] = {nan, inf, -inf, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f, -nan, 3e38f};

  Signal in = noise(2000);
  for (int rep = 0; rep < 4; ++rep)
    for (float v : bad) {
      in.push_back(v);
      in.push_back(-v);
    }
  const size_t clean = in.size() / 2;
  audiomeasure::append(in, noise(3000, 0.5f, 99u));

  for (float a : all) {
    for (size_t blockFrames : {1u, 7u, 256u}) {
      Rig<Effect> rig(index, a);
      const Signal out = rig.run(in, blockFrames);
      size_t nonFinite = 0;
      for (size_t i = 2 * (clean + 1); i < out.size(); ++i)
        if (!std::isfinite(out[i])) ++nonFinite;
      EXPECT_EQ(nonFinite, 0u) << "amount " << a << ", blocks of " << blockFrames;
    }
  }

  // Amounts jumping at every block of a random size, odd sample counts included.
  Rig<Effect> rig(index, 0.0f);
  audiomeasure::Noise pick(7u);
  const Signal source = noise(800);
  FloatBuffer block;
  for (int i = 0; i < 400; ++i) {
    const float r = 0.5f * (pick.next() + 1.0f);
    rig.setAmount(i % 17 == 0 ? nan : r < 0.1f ? 0.0f : r > 0.9f ? 1.0f : r);
    const size_t samples = static_cast<size_t>(0.5f * (pick.next() + 1.0f) * 1500.0f);
    block.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(samples));
    rig.fx.process(block);
    for (size_t k = 0; k < block.size(); ++k) ASSERT_TRUE(std::isfinite(block[k]));
  }
}

// A burst of noise and then a long tail at `tailLevel`: no denormal number ever
// reaches the output. Returns the output.
template <class Effect>
Signal expectNoDenormals(int index, float amount, size_t tailFrames, float tailLevel = 0.0f) {
  Rig<Effect> rig(index, amount);
  Signal in = audiomeasure::noise(4800);
  audiomeasure::append(in, audiomeasure::constant(tailLevel, tailFrames));
  const Signal out = rig.run(in, 512);
  EXPECT_EQ(audiomeasure::countSubnormal(out), 0u) << "amount " << amount;
  return out;
}

// The same script of amounts (one per segment of 4096 frames) in blocks of
// 1, 16, 256 and 4096 frames gives the same bits: the shortcuts taken while
// settled and the careful passes for tiny or non-finite values never depend
// on where a block begins. The segments: loud noise, noise with NaN,
// infinity and 1e30 in it, noise at 1e-18, silence, loud noise, silence.
template <class Effect>
void expectSameBitsForEveryBlockSize(int index, const float (&amounts)[6]) {
  constexpr size_t kSegment = 4096;
  Signal in = audiomeasure::noise(6 * kSegment, 0.5f, 7u);
  in[2 * (kSegment + 100)] = NAN;
  in[2 * (kSegment + 900) + 1] = INFINITY;
  in[2 * (kSegment + 2000)] = 1e30f;
  for (size_t i = 2 * 2 * kSegment; i < 2 * 3 * kSegment; ++i) in[i] *= 2e-18f;
  for (size_t s : {3u, 5u})
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(2 * s * kSegment),
              in.begin() + static_cast<std::ptrdiff_t>(2 * (s + 1) * kSegment), 0.0f);
  Signal reference;
  for (size_t block : {256u, 1u, 16u, 4096u}) {
    AudioSettings settings;
    settings.sampleRate = 48000.0f;
    Effect fx(settings, index);
    const Signal out = render(fx, in, block, [&](size_t start) { setAmount(settings, index, amounts[start / kSegment]); });
    if (reference.empty()) reference = out;
    EXPECT_TRUE(audiomeasure::bitIdentical(out, reference)) << block;
  }
}

}  // namespace effecttest
