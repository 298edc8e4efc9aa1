#include "engine/effects/VibroFlangeEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"
#include "engine/effects/FastMath.h"
#include "engine/effects/Vec4.h"
#include "framework/core/Helpers.h"

VibroFlangeEffect::VibroFlangeEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index) {}

std::string VibroFlangeEffect::getName() { return "VIBROFLANGE"; }

bool VibroFlangeEffect::isBipolar() { return true; }

namespace {

using vec4::cleanFeedback4;
using vec4::load4;
using vec4::store4;
using vec4::v4f;
using vec4::v4i;
typedef float v2f __attribute__((vector_size(8)));
typedef double v2d __attribute__((vector_size(16)));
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
  // The glides of one frame: the levels (while they move) and the delay.
  auto glide = [&](size_t i) {
    if constexpr (kGliding) {
      // Feedback glides toward 0 in the vibrato: flush it before it turns denormal.
      fb = dsp::flushTiny(0.99f * fb + 0.01f * fbTarget);
      w = 0.99f * w + 0.01f * wTarget;
      m = dsp::flushTiny(static_cast<float>(0.99 * m + 0.01 * mTarget));
    }
    sd = static_cast<float>(0.999 * sd + pull[i]);
  };
  // Frame i of both lines with the delay, feedback, wet and mix of that frame.
  auto frame = [&](size_t i, float delay, float feedbackNow, float wetNow, float mixNow) {
    if (++wp >= kSize) wp = 0;
    const float xl = s[2 * i], xr = s[2 * i + 1];
    float yl, yr;
    if (delay < 1.0f) {
      // Under one sample the read lies between this input, which is not in
      // the buffer yet, and the previous one (the slot at the write position
      // still holds the oldest sample of the circle).
      const float f = std::max(0.0f, delay);
      const int previous = (wp + kSize - 1) % kSize;
      rp = static_cast<float>(wp) - f;
      yl = xl * (1.0f - f) + bl[previous] * f;
      yr = xr * (1.0f - f) + br[previous] * f;
    } else {
      rp = static_cast<float>(wp) - delay;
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
    bl[wp] = dsp::cleanFeedback(xl + feedbackNow * yl);
    br[wp] = dsp::cleanFeedback(xr + feedbackNow * yr);
    s[2 * i] = mixNow * (wetNow * yl + (1.0f - wetNow) * xl) + (1.0f - mixNow) * xl;
    s[2 * i + 1] = mixNow * (wetNow * yr + (1.0f - wetNow) * xr) + (1.0f - mixNow) * xr;
  };

  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    alignas(16) float feedbacks[4], wets[4], mixes[4];
    float delays[4];
    for (int k = 0; k < 4; ++k) {
      glide(i + static_cast<size_t>(k));
      delays[k] = sd;
      if constexpr (kGliding) {
        feedbacks[k] = fb;
        wets[k] = w;
        mixes[k] = m;
      }
    }
    const v4f delay = {delays[0], delays[1], delays[2], delays[3]};
    const v4i apart = (delay >= 5.0f) & (delay <= 395.0f);
    if ((apart[0] & apart[1] & apart[2] & apart[3]) == 0) {
      for (int k = 0; k < 4; ++k) {
        if constexpr (kGliding)
          frame(i + static_cast<size_t>(k), delays[k], feedbacks[k], wets[k], mixes[k]);
        else
          frame(i + static_cast<size_t>(k), delays[k], fb, w, m);
      }
      continue;
    }
    // Four frames at once. With the delay between 5 and 395 samples, no
    // frame reads what another frame of the four writes.
    constexpr std::int32_t n32 = kSize;
    int w0 = wp + 1;
    if (w0 >= kSize) w0 = 0;
    v4i position = v4i{w0, w0 + 1, w0 + 2, w0 + 3};
    position -= (position >= n32) & n32;
    v4f read = __builtin_convertvector(position, v4f) - delay;
    constexpr float sizeF = static_cast<float>(kSize);
    const v4i size = (v4i)v4f{sizeF, sizeF, sizeF, sizeF};
    read += (v4f)((read < 0.0f) & size);
    // As dsp::wrapPosition: a position just below 0 can round up to the
    // size when wrapped, which is the place of 0.
    const v4f p = read - (v4f)((read >= sizeF) & size);
    const v4i below = __builtin_convertvector(p, v4i);
    const v4f f = p - __builtin_convertvector(below, v4f);
    v4i above = below + 1;
    above -= (above >= n32) & n32;
    const v4f yl = v4f{bl[below[0]], bl[below[1]], bl[below[2]], bl[below[3]]} * (1.0f - f) +
                   v4f{bl[above[0]], bl[above[1]], bl[above[2]], bl[above[3]]} * f;
    const v4f yr = v4f{br[below[0]], br[below[1]], br[below[2]], br[below[3]]} * (1.0f - f) +
                   v4f{br[above[0]], br[above[1]], br[above[2]], br[above[3]]} * f;
    const v4f a = load4(s + 2 * i), c = load4(s + 2 * i + 4);
    const v4f xl = __builtin_shufflevector(a, c, 0, 2, 4, 6);
    const v4f xr = __builtin_shufflevector(a, c, 1, 3, 5, 7);
    const v4f feedback4 = kGliding ? load4(feedbacks) : v4f{fb, fb, fb, fb};
    const v4f toLeft = cleanFeedback4(xl + feedback4 * yl);
    const v4f toRight = cleanFeedback4(xr + feedback4 * yr);
    if (w0 + 3 < kSize) {
      store4(bl + w0, toLeft);
      store4(br + w0, toRight);
    } else {
      for (int k = 0; k < 4; ++k) {
        bl[position[k]] = toLeft[k];
        br[position[k]] = toRight[k];
      }
    }
    const v4f wet4 = kGliding ? load4(wets) : v4f{w, w, w, w};
    const v4f mix4 = kGliding ? load4(mixes) : v4f{m, m, m, m};
    const v4f ol = mix4 * (wet4 * yl + (1.0f - wet4) * xl) + (1.0f - mix4) * xl;
    const v4f orr = mix4 * (wet4 * yr + (1.0f - wet4) * xr) + (1.0f - mix4) * xr;
    store4(s + 2 * i, __builtin_shufflevector(ol, orr, 0, 4, 1, 5));
    store4(s + 2 * i + 4, __builtin_shufflevector(ol, orr, 2, 6, 3, 7));
    wp = position[3];
    rp = read[3];
  }
  for (; i < n; ++i) {
    glide(i);
    frame(i, sd, fb, w, m);
  }
  writePosition = wp;
  smoothedDelay = sd;
  readPosition = rp;
  feedback = fb;
  wet = w;
  mix = m;
}

void VibroFlangeEffect::process(FloatBuffer& buffer) { processPiece(buffer, true); }

void VibroFlangeEffect::processPiece(FloatBuffer& buffer, bool blockStart) {
  const float a = amount();
  const double d = static_cast<double>(a) - 0.5;
  mixTarget = std::fabs(d) > 0.04 ? 1.0f : 0.0f;
  if (blockStart) {
    resting = std::fabs(d) <= 0.04 && mix < 0.01f;
    if (resting && !linesClear) {
      std::fill(left.begin(), left.end(), 0.0f);
      std::fill(right.begin(), right.end(), 0.0f);
      linesClear = true;
    }
  }
  if (resting) return;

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
  if (frames > 0) linesClear = false;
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

void VibroFlangeEffect::prepare() {
  memorytouch::touchPages(left.data(), left.size() * sizeof(float));
  memorytouch::touchPages(right.data(), right.size() * sizeof(float));
}

void VibroFlangeEffect::reset() {
  const VibroFlangeEffect fresh(*settings, index);
  *this = fresh;
}
