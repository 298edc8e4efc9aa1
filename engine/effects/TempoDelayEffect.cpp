#include "engine/effects/TempoDelayEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"
#include "engine/effects/Vec4.h"
#include "framework/core/Helpers.h"

using dsp::framesToInt;

TempoDelayEffect::TapLine::TapLine(AudioSettings& settings) : buffer(kLength), settings(&settings) {}

void TempoDelayEffect::TapLine::updateTaps() {
  constexpr int kLongest = kLength - 1;
  const float beat = settings->sampleRate / (settings->tempo / 60.0f);
  taps[0] = framesToInt(beat * 0.25f, kLongest);
  taps[1] = framesToInt(static_cast<float>(taps[0]) * 2.0f, kLongest);
  taps[2] = framesToInt(static_cast<float>(taps[0]) * 3.0f, kLongest);
  taps[3] = framesToInt(beat, kLongest);
  taps[4] = framesToInt(2.0f * beat, kLongest);
}

float TempoDelayEffect::TapLine::process(float x) {
  if (!std::isfinite(x)) x = 0;
  float* b = buffer.data();
  float sum = 0;
  for (int k = 0; k < kNumTaps; ++k) {
    gains[k] = 0.999f * gains[k] + 0.0009999871f * targets[k];
    int j = writePosition - taps[k];
    if (j < 0) j += kLength;
    sum += gains[k] * b[j];
  }
  const float y = x + 0.4f * sum;
  const float smoothed = static_cast<float>(0.99 * lastOutput + 0.01 * y);
  // Input near the float limit can overflow y: nothing infinite or NaN may
  // enter the line, where it would circulate for ever.
  b[writePosition] = dsp::finiteOrZero(static_cast<float>(smoothed - 0.33 * y));
  lastOutput = y;
  if (++writePosition >= kLength) writePosition = 0;
  return y;
}

namespace {

typedef double v2d __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));

using vec4::load4;
using vec4::store4;
using vec4::v4f;
using vec4::v4i;

// Widening and narrowing between four floats and two pairs of doubles.
#if defined(__SSE2__)
inline v2d lowHalf(v4f v) { return (v2d)_mm_cvtps_pd((__m128)v); }
inline v2d highHalf(v4f v) { return (v2d)_mm_cvtps_pd(_mm_movehl_ps((__m128)v, (__m128)v)); }
inline v4f join(v2d lo, v2d hi) {
  return (v4f)_mm_movelh_ps(_mm_cvtpd_ps((__m128d)lo), _mm_cvtpd_ps((__m128d)hi));
}
// Each double rounded to float precision and widened again.
inline v2d toFloatPrecision(v2d v) { return (v2d)_mm_cvtps_pd(_mm_cvtpd_ps((__m128d)v)); }
#else
inline v2d lowHalf(v4f v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), v2d); }
inline v2d highHalf(v4f v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), v2d); }
inline v4f join(v2d lo, v2d hi) {
  return __builtin_shufflevector(__builtin_convertvector(lo, v2f), __builtin_convertvector(hi, v2f), 0, 1,
                                 2, 3);
}
inline v2d toFloatPrecision(v2d v) { return __builtin_convertvector(__builtin_convertvector(v, v2f), v2d); }
#endif

}  // namespace

void TempoDelayEffect::TapLine::run(float* s, const float* mixes, size_t frames) {
  // The same arithmetic as process, in chunks: first the tap gains of every
  // frame (the only recurrence besides the line itself), then the frames.
  float* const b = buffer.data();
  int d[kNumTaps];
  bool shortTap = false;
  for (int k = 0; k < kNumTaps; ++k) {
    d[k] = taps[k];
    // A tap of 1 to 3 samples reads what the frames of its own group write.
    if (d[k] >= 1 && d[k] <= 3) shortTap = true;
  }
  int wp = writePosition;
  float last = lastOutput;
  alignas(16) float rows[kNumTaps][kChunk];
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float* const x = s + 2 * start;
    const float* const m = mixes + start;
    bool settled = true;
    for (int k = 0; k < kNumTaps; ++k)
      settled = settled && 0.999f * gains[k] + 0.0009999871f * targets[k] == gains[k];
    // Settled, the taps of gain 0 add nothing: the line holds only finite
    // values, so each would add a zero to a sum that starts at +0.
    int active[kNumTaps];
    v4f activeGain[kNumTaps];
    int numActive = 0;
    if (settled) {
      for (int k = 0; k < kNumTaps; ++k) {
        if (gains[k] != 0.0f) {
          active[numActive] = k;
          activeGain[numActive++] = v4f{gains[k], gains[k], gains[k], gains[k]};
        }
      }
    } else {
      for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < kNumTaps; ++k) {
          gains[k] = 0.999f * gains[k] + 0.0009999871f * targets[k];
          rows[k][i] = gains[k];
        }
    }
    size_t i = 0;
    if (!shortTap) {
      // Four frames at a time, in runs in which no read or write position
      // wraps: a group reads only what earlier frames wrote (a tap of 0 reads
      // each slot just before it is overwritten).
      v2d previousHigh = {0.0, static_cast<double>(last)};
      // A group loads and stores eight samples from its first frame's on,
      // which for the right channel reach one sample past its fourth frame:
      // a frame always follows the groups, so that sample is in the block.
      while (i + 4 < n) {
        const int w0 = wp;
        int r0[kNumTaps];
        size_t run = std::min(n - 1 - i, static_cast<size_t>(kLength - w0));
        for (int k = 0; k < kNumTaps; ++k) {
          r0[k] = w0 - d[k];
          if (r0[k] < 0) r0[k] += kLength;
          run = std::min(run, static_cast<size_t>(kLength - r0[k]));
        }
        run &= ~static_cast<size_t>(3);
        if (run == 0) break;
        for (size_t g = 0; g < run; g += 4, i += 4) {
          const v4f mix = load4(m + i);
          const v4f a = load4(x + 2 * i), c = load4(x + 2 * i + 4);
          const v4f dry = __builtin_shufflevector(a, c, 0, 2, 4, 6);
          v4f in = dry * mix;
          // Not finite: 0.
          const v4f magnitude = (v4f)((v4i)in & 0x7fffffff);
          in = (v4f)((v4i)in & (magnitude <= FLT_MAX));
          v4f sum = {};
          if (settled) {
            for (int t = 0; t < numActive; ++t) sum += activeGain[t] * load4(b + r0[active[t]] + g);
          } else {
            for (int k = 0; k < kNumTaps; ++k) sum += load4(rows[k] + i) * load4(b + r0[k] + g);
          }
          const v4f y = in + 0.4f * sum;
          // In double precision: this frame's y and the one before it.
          const v2d ylo = lowHalf(y), yhi = highHalf(y);
          const v2d lastLo = __builtin_shufflevector(previousHigh, ylo, 1, 2);
          const v2d lastHi = __builtin_shufflevector(ylo, yhi, 1, 2);
          const v2d smoothedLo = toFloatPrecision(0.99 * lastLo + 0.01 * ylo);
          const v2d smoothedHi = toFloatPrecision(0.99 * lastHi + 0.01 * yhi);
          const v4f stored = join(smoothedLo - 0.33 * ylo, smoothedHi - 0.33 * yhi);
          previousHigh = yhi;
          const v4f storedMagnitude = (v4f)((v4i)stored & 0x7fffffff);
          store4(b + w0 + g, (v4f)((v4i)stored & (storedMagnitude <= FLT_MAX)));
          const v4f out = mix * y + (1 - mix) * dry;
          store4(x + 2 * i, __builtin_shufflevector(out, a, 0, 5, 1, 7));
          store4(x + 2 * i + 4, __builtin_shufflevector(out, c, 2, 5, 3, 7));
        }
        wp = w0 + static_cast<int>(run);
        if (wp >= kLength) wp = 0;
      }
      last = static_cast<float>(previousHigh[1]);  // a float widened: exact
    }
    for (; i < n; ++i) {
      const float mix = m[i];
      const float dry = x[2 * i];
      float xi = dry * mix;
      if (!std::isfinite(xi)) xi = 0;
      float sum = 0;
      for (int k = 0; k < kNumTaps; ++k) {
        int j = wp - d[k];
        if (j < 0) j += kLength;
        sum += (settled ? gains[k] : rows[k][i]) * b[j];
      }
      const float y = xi + 0.4f * sum;
      const float smoothed = static_cast<float>(0.99 * last + 0.01 * y);
      b[wp] = dsp::finiteOrZero(static_cast<float>(smoothed - 0.33 * y));
      last = y;
      if (++wp >= kLength) wp = 0;
      x[2 * i] = mix * y + (1 - mix) * dry;
    }
  }
  writePosition = wp;
  lastOutput = last;
}

void TempoDelayEffect::TapLine::clear() {
  buffer.clear();
  lastOutput = 0;  // else its echo of the old sound would enter the cleared line
}

TempoDelayEffect::TempoDelayEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), left(settings), right(settings) {}

std::string TempoDelayEffect::getName() { return "TEMPO DELAY"; }

void TempoDelayEffect::tick(int, int, bool) {
  left.updateTaps();
  right.updateTaps();
  tapsTempo = settings->tempo;
  tapsRate = settings->sampleRate;
}

void TempoDelayEffect::followTempo() {
  // Compared as bits: a NaN tempo is taken once, not in every block.
  if (std::bit_cast<std::uint32_t>(settings->tempo) == std::bit_cast<std::uint32_t>(tapsTempo) &&
      std::bit_cast<std::uint32_t>(settings->sampleRate) == std::bit_cast<std::uint32_t>(tapsRate))
    return;
  tick(0, 0, false);
}

void TempoDelayEffect::process(FloatBuffer& buffer) {
  followTempo();
  const float a = amount();
  on = a > 0;
  if (a > 0 || mix > 0) {
    left.targets.fill(0.0f);
    right.targets.fill(0.0f);
    left.targets[std::clamp(static_cast<int>(a * 4.99f), 0, 4)] = 1;
    right.targets[std::clamp(static_cast<int>(clampf(a - 0.1f, 0, 1) * 4.99f), 0, 4)] = 1;
    const size_t frames = buffer.size() / 2;
    float* s = buffer.data();
    // The mix of each frame first, then each line through the chunk on its own.
    constexpr size_t kChunk = TapLine::kChunk;
    alignas(16) float mixes[kChunk];
    for (size_t start = 0; start < frames; start += kChunk) {
      const size_t n = std::min(kChunk, frames - start);
      for (size_t f = 0; f < n; ++f) {
        if (a <= 0) {
          if (mix > 0) mix = std::max(0.0f, mix - 0.01f);
          if (mix <= 0) fadedOut = true;
        } else {
          mix = std::min(1.0f, mix + 0.01f);
        }
        mixes[f] = mix;
      }
      left.run(s + 2 * start, mixes, n);
      right.run(s + 2 * start + 1, mixes, n);
    }
  } else if (fadedOut) {
    left.clear();
    right.clear();
    fadedOut = false;
  }
}

void TempoDelayEffect::prepare() {
  left.buffer.touch();
  right.buffer.touch();
}

void TempoDelayEffect::TapLine::reset() {
  clear();
  taps.fill(100);
  gains.fill(0.0f);
  targets.fill(0.0f);
  writePosition = 0;
}

void TempoDelayEffect::reset() {
  left.reset();
  right.reset();
  on = false;
  mix = 0;
  fadedOut = false;
  tapsTempo = 0;
  tapsRate = 0;
}
