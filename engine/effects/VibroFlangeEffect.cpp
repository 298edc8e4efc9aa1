#include "engine/effects/VibroFlangeEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"
#include "engine/effects/FastMath.h"
#include "framework/core/Helpers.h"

VibroFlangeEffect::VibroFlangeEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index) {}

std::string VibroFlangeEffect::getName() { return "VIBROFLANGE"; }

bool VibroFlangeEffect::isBipolar() { return true; }

namespace {

typedef float v4f __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));
typedef double v2d __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));
typedef std::int32_t v2i __attribute__((vector_size(8)));

// fastmath::sinTurn of four phases at once, with the same operations in the
// same order (so the same values): the phase reduced to a quarter turn in
// double precision, then the single-precision polynomials, the quadrant
// chosen by selection.
inline void sinTurn4(const double* phase, float* out) {
  constexpr double kRound = 6755399441055744.0;  // 1.5 x 2^52: rounds to an integer
  constexpr double kToQuarters = 2.0 / std::numbers::pi;
  constexpr double kQuarter = std::numbers::pi / 2.0;
  v2d lo, hi;
  std::memcpy(&lo, phase, sizeof lo);
  std::memcpy(&hi, phase + 2, sizeof hi);
  const v2d qlo = (lo * kToQuarters + kRound) - kRound;
  const v2d qhi = (hi * kToQuarters + kRound) - kRound;
  const v2f rlo = __builtin_convertvector(lo - qlo * kQuarter, v2f);
  const v2f rhi = __builtin_convertvector(hi - qhi * kQuarter, v2f);
  const v2i nlo = __builtin_convertvector(qlo, v2i);
  const v2i nhi = __builtin_convertvector(qhi, v2i);
  const v4f r = __builtin_shufflevector(rlo, rhi, 0, 1, 2, 3);
  const v4i quadrant = __builtin_shufflevector(nlo, nhi, 0, 1, 2, 3);
  const v4f z = r * r;
  v4f ps = z * -1.9515295891e-4f + 8.3321608736e-3f;
  ps = ps * z - 1.6666654611e-1f;
  const v4f sine = r + r * z * ps;
  v4f pc = z * 2.443315711809948e-5f - 1.388731625493765e-3f;
  pc = pc * z + 4.166664568298827e-2f;
  const v4f cosine = 1.0f - 0.5f * z + z * z * pc;
  const v4i odd = (quadrant & 1) != 0;
  const v4i v = ((v4i)cosine & odd) | ((v4i)sine & ~odd);
  const v4i negate = (quadrant & 2) != 0;
  const v4i result = v ^ (negate & static_cast<std::int32_t>(0x80000000u));
  std::memcpy(out, &result, sizeof result);
}

}  // namespace

template <bool kGliding>
void VibroFlangeEffect::run(float* s, size_t n) {
  // The oscillator over the chunk first (its phase is the only thing it
  // carries), then the delay glide's input 0.001 (depth - depth o), which
  // needs nothing from earlier frames.
  alignas(16) double phases[kChunk];
  alignas(16) float o[kChunk];
  alignas(16) double pull[kChunk];
  for (size_t i = 0; i < n; ++i) phases[i] = oscillator.advance();
  size_t i4 = 0;
  for (; i4 + 4 <= n; i4 += 4) sinTurn4(phases + i4, o + i4);
  for (; i4 < n; ++i4) o[i4] = fastmath::sinTurn(phases[i4]);
  const float d = static_cast<float>(depth);
  for (size_t i = 0; i < n; ++i) pull[i] = 0.001 * static_cast<double>(d - d * o[i]);

  float* const bl = left.data();
  float* const br = right.data();
  int wp = writePosition;
  float sd = smoothedDelay, rp = readPosition;
  float fb = feedback, w = wet, m = mix;
  const float fbTarget = feedbackTarget, wTarget = wetTarget;
  const double mTarget = mixTarget;
  for (size_t i = 0; i < n; ++i) {
    if constexpr (kGliding) {
      // Feedback glides toward 0 in the vibrato: flush it before it turns denormal.
      fb = dsp::flushTiny(0.99f * fb + 0.01f * fbTarget);
      w = 0.99f * w + 0.01f * wTarget;
      m = dsp::flushTiny(static_cast<float>(0.99 * m + 0.01 * mTarget));
    }
    if (++wp >= kSize) wp = 0;
    sd = static_cast<float>(0.999 * sd + pull[i]);
    const float xl = s[2 * i], xr = s[2 * i + 1];
    float yl, yr;
    if (sd < 1.0f) {
      // Under one sample the read lies between this input, which is not in
      // the buffer yet, and the previous one (the slot at the write position
      // still holds the oldest sample of the circle).
      const float f = std::max(0.0f, sd);
      const int previous = (wp + kSize - 1) % kSize;
      rp = static_cast<float>(wp) - f;
      yl = xl * (1.0f - f) + bl[previous] * f;
      yr = xr * (1.0f - f) + br[previous] * f;
    } else {
      rp = static_cast<float>(wp) - sd;
      if (rp < 0.0f) rp += static_cast<float>(kSize);
      // As dsp::readInterpolated, the position shared by both lines.
      const float p = dsp::wrapPosition(rp, kSize);
      int k = static_cast<int>(p);
      if (k >= kSize) k = kSize - 1;
      const float f = p - static_cast<float>(k);
      int j = k + 1;
      if (j >= kSize) j -= kSize;
      yl = bl[k] * (1.0f - f) + bl[j] * f;
      yr = br[k] * (1.0f - f) + br[j] * f;
    }
    bl[wp] = dsp::cleanFeedback(xl + fb * yl);
    br[wp] = dsp::cleanFeedback(xr + fb * yr);
    s[2 * i] = m * (w * yl + (1.0f - w) * xl) + (1.0f - m) * xl;
    s[2 * i + 1] = m * (w * yr + (1.0f - w) * xr) + (1.0f - m) * xr;
  }
  writePosition = wp;
  smoothedDelay = sd;
  readPosition = rp;
  feedback = fb;
  wet = w;
  mix = m;
}

void VibroFlangeEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const double d = static_cast<double>(a) - 0.5;
  mixTarget = std::fabs(d) > 0.04 ? 1.0f : 0.0f;
  if (std::fabs(d) <= 0.04 && mix < 0.01f) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    return;
  }

  const double u = 2.0 * d;
  if (std::fabs(u) < 0.05) {
    mixTarget = 0.0f;
  } else {
    int newDepth;
    float rate;
    if (u > 0.0) {
      const float uf = static_cast<float>(u);
      feedbackTarget = mapf(uf, 0.0f, 1.0f, 0.7f, 0.2f, true);
      wetTarget = 0.5f;
      newDepth = static_cast<int>(mapf(uf, 0.0f, 0.5f, 1.0f, 200.0f, true));
      rate = mapf(uf, 0.5f, 1.0f, 0.0f, 1.0f, true);
    } else {
      const float v = static_cast<float>(-u);
      feedbackTarget = 0.0f;
      wetTarget = 1.0f;
      newDepth = static_cast<int>(v < 0.2f ? mapf(v, 0.0f, 0.2f, 1.0f, 100.0f, true)
                                           : mapf(v, 0.2f, 1.0f, 100.0f, 40.0f, true));
      rate = mapf(v, 0.4f, 1.0f, 0.5f, 7.0f, true);
    }
    depth = newDepth;
    oscillator.frequency = rate;
    oscillator.setSampleRate(settings->sampleRate);
  }

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kChunk) {
    // Once the feedback, wet and mix levels have settled on their targets
    // (a glide step changes none of them), they are constants.
    const bool settled =
        dsp::flushTiny(0.99f * feedback + 0.01f * feedbackTarget) == feedback &&
        0.99f * wet + 0.01f * wetTarget == wet &&
        dsp::flushTiny(static_cast<float>(0.99 * mix + 0.01 * static_cast<double>(mixTarget))) == mix;
    if (settled)
      run<false>(s + 2 * start, std::min(kChunk, frames - start));
    else
      run<true>(s + 2 * start, std::min(kChunk, frames - start));
  }
}
