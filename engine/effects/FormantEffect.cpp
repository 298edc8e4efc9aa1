#include "engine/effects/FormantEffect.h"

#include <algorithm>
#include <cfloat>

#include "engine/effects/DspUtil.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TARVO_FORMANT_SSE 1
#endif

FormantEffect::FormantEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string FormantEffect::getName() { return "TALKBOX"; }

void FormantEffect::updateFormants(float a) {
  position = dsp::flushTiny(static_cast<float>(0.999 * position + 0.001 * a));
  // Three straight segments through (F1, F2) = (844, 1656), (768, 1333),
  // (324, 2985) and (378, 997) Hz.
  float f1, f2;
  if (position <= 1.0f / 3.0f) {
    const float t = 3.0f * position;
    f1 = 844.0f - 76.0f * t;
    f2 = 1656.0f - 323.0f * t;
  } else if (position < 2.0f / 3.0f) {
    const float t = 3.0f * (position - 1.0f / 3.0f);
    f1 = 768.0f - 444.0f * t;
    f2 = 1333.0f + 1652.0f * t;
  } else {
    const float t = 3.0f * (position - 2.0f / 3.0f);
    f1 = 324.0f + 54.0f * t;
    f2 = 2985.0f - 1988.0f * t;
  }
  // The position glides toward a steady amount and then stays put: while it
  // does, the designs would come out the same, so they are kept.
  if (!designed || f1 != designedF1) {
    firstLeft.design(BiquadFilter::Type::BandPass, f1, 48000.0, 8.0);
    firstRight.copyCoefficients(firstLeft);
    designedF1 = f1;
  }
  if (!designed || f2 != designedF2) {
    secondLeft.design(BiquadFilter::Type::BandPass, f2, 48000.0, 8.0);
    secondRight.copyCoefficients(secondLeft);
    designedF2 = f2;
  }
  designed = true;
  takeCoefficients();
}

void FormantEffect::takeCoefficients() {
  const BiquadFilter* filters[4] = {&firstLeft, &secondLeft, &firstRight, &secondRight};
  for (int i = 0; i < 4; ++i) {
    lanes.b0[i] = filters[i]->nb0;
    lanes.b1[i] = filters[i]->nb1;
    lanes.b2[i] = filters[i]->nb2;
    lanes.a1[i] = filters[i]->na1;
    lanes.a2[i] = filters[i]->na2;
  }
}

bool FormantEffect::moveFormants(float a) {
  const float next = dsp::flushTiny(static_cast<float>(0.999 * position + 0.001 * a));
  if (designed && next == position) return false;  // the same position, the same designs
  updateFormants(a);
  return true;
}

void FormantEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f && mix <= 0.0f) return;  // off and faded out: the loop would stop at once
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  bool moving = true;
#if defined(TARVO_FORMANT_SSE)
  __m128 cb0 = _mm_load_ps(lanes.b0), cb1 = _mm_load_ps(lanes.b1), cb2 = _mm_load_ps(lanes.b2);
  __m128 ca1 = _mm_load_ps(lanes.a1), ca2 = _mm_load_ps(lanes.a2);
  __m128 x1 = _mm_load_ps(lanes.x1), x2 = _mm_load_ps(lanes.x2);
  __m128 y1 = _mm_load_ps(lanes.y1), y2 = _mm_load_ps(lanes.y2);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX), tiny = _mm_set1_ps(1e-20f);
  alignas(16) float y[4];
#endif
  // The mix in a local: a store into the buffer could otherwise be taken to
  // change it, which would then go through memory on every frame.
  float m = mix;
  size_t i = 0;
  for (; i < frames; ++i, s += 2) {
    // Steps of 0.01, limited to 0..1; the last step down lands on 0 exactly.
    if (a > 0.0f) {
      m = std::min(1.0f, m + 0.01f);
    } else {
      if (m <= 0.0f) break;
      m -= 0.01f;
      if (m < 0.005f) m = 0.0f;
    }
    if (moving && (moving = moveFormants(a))) {
#if defined(TARVO_FORMANT_SSE)
      cb0 = _mm_load_ps(lanes.b0);
      cb1 = _mm_load_ps(lanes.b1);
      cb2 = _mm_load_ps(lanes.b2);
      ca1 = _mm_load_ps(lanes.a1);
      ca2 = _mm_load_ps(lanes.a2);
#endif
    }
    const float l = s[0];
    const float r = s[1];
#if defined(TARVO_FORMANT_SSE)
    // BiquadFilter::process on all four: the same sum in the same order; a
    // filter whose result is not finite starts again from silence and gives
    // 0, and results below 1e-20 become 0.
    const __m128 x = _mm_setr_ps(l, l, r, r);
    __m128 v = _mm_sub_ps(
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cb0, x), _mm_mul_ps(cb1, x1)), _mm_mul_ps(cb2, x2)),
                   _mm_mul_ps(ca1, y1)),
        _mm_mul_ps(ca2, y2));
    const __m128 size = _mm_and_ps(v, magnitude);
    const __m128 keep = _mm_cmple_ps(size, largest);  // false for NaN and infinity
    v = _mm_and_ps(v, _mm_and_ps(keep, _mm_cmpnlt_ps(size, tiny)));
    x2 = _mm_and_ps(x1, keep);
    x1 = _mm_and_ps(x, keep);
    y2 = _mm_and_ps(y1, keep);
    y1 = v;
    _mm_store_ps(y, v);
    s[0] = m * (y[0] + y[1]) * 0.5f + (1.0f - m) * l;
    s[1] = m * (y[2] + y[3]) * 0.5f + (1.0f - m) * r;
#else
    s[0] = m * (firstLeft.process(l) + secondLeft.process(l)) * 0.5f + (1.0f - m) * l;
    s[1] = m * (firstRight.process(r) + secondRight.process(r)) * 0.5f + (1.0f - m) * r;
#endif
  }
  mix = m;
#if defined(TARVO_FORMANT_SSE)
  _mm_store_ps(lanes.x1, x1);
  _mm_store_ps(lanes.x2, x2);
  _mm_store_ps(lanes.y1, y1);
  _mm_store_ps(lanes.y2, y2);
#endif
}

void FormantEffect::reset() {
  const FormantEffect fresh(*settings, index);
  *this = fresh;
}
