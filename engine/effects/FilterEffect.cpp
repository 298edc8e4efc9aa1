#include "engine/effects/FilterEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

FilterEffect::FilterEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {
  for (auto& lp : lowPass) lp.frequencyFactor = static_cast<float>(2.0 * std::numbers::pi / 48000.0);
}

std::string FilterEffect::getName() { return "FILTER"; }

bool FilterEffect::isBipolar() { return true; }

void FilterEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const double d = std::fabs(static_cast<double>(a) - 0.5);
  const bool active = d > 0.04;
  if (!active && mix < 0.001f) return;
  if (active && !wasActive) smoothed = a;

  const float factor = lowPass[0].frequencyFactor;
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  // The filters' state in locals (registers) for the loop, stored back after.
  float velocity[2] = {lowPass[0].velocity, lowPass[1].velocity};
  float position[2] = {lowPass[0].position, lowPass[1].position};
  float m = mix;
  // The glide toward a steady amount settles on a float it no longer leaves;
  // from then on it stays there for the rest of the block.
  bool gliding = true;
  float smooth = smoothed;
  for (size_t i = 0; i < frames; ++i, s += 2) {
    if (gliding) {
      const float next = dsp::flushTiny(static_cast<float>(0.995 * smooth + 0.005 * a));
      gliding = next != smooth;
      smooth = next;
    }
    m = std::clamp(m + (active ? 0.001f : -0.001f), 0.0f, 1.0f);
    // Everything but the wet level follows from the smoothed amount alone,
    // which settles on a steady amount: recomputed only when it moved.
    if (smooth != shapeFor || !shapeValid) {
      const float w = std::fabs(0.5f - smooth);
      shape.wetScale = w < 0.05f ? 20.0f * w : 1.0f;
      const float q = std::max(1.0f, mapf(w, 0.1f, 0.5f, 1.0f, 3.0f, true));
      shape.lowPassMode = smooth < 0.5f;
      const float cutoff = shape.lowPassMode
                               ? mapf(4.0f * smooth * smooth, 0.0f, 1.0f, 200.0f, 8000.0f)
                               : mapf(smooth, 0.5f, 1.0f, 50.0f, 2000.0f);
      const float c = std::cos(cutoff * factor);
      shape.k = 2.0f - 2.0f * c;
      shape.damping = 1.0f - std::sqrt(2.0f) * std::sqrt(1.0f - c) / q;
      shapeFor = smooth;
      shapeValid = true;
    }
    const float wet = m * shape.wetScale;
    const bool lowPassMode = shape.lowPassMode;
    const float k = shape.k;
    const float damping = shape.damping;
    for (int ch = 0; ch < 2; ++ch) {
      const float x = s[ch];
      // The channel's resonant low-pass: the input pulls the position, the
      // velocity is damped. A non-finite or overflowing value must not stay
      // in the filter, and values below 1e-20 become 0: both rare cases are
      // tested by one branch off the recursion.
      float v = velocity[ch] + k * (x - position[ch]);
      float p = position[ch] + v;
      v *= damping;
      const float ps = std::fabs(p), vs = std::fabs(v);
      if (!(ps >= 1e-20f && ps <= FLT_MAX && vs >= 1e-20f && vs <= FLT_MAX)) [[unlikely]] {
        if (!(ps <= FLT_MAX) || !(vs <= FLT_MAX)) {
          p = 0.0f;
          v = 0.0f;
        }
        p = dsp::flushTiny(p);
        v = dsp::flushTiny(v);
      }
      velocity[ch] = v;
      position[ch] = p;
      s[ch] = lowPassMode ? wet * p + (1.0f - wet) * x : x - wet * p;
    }
  }
  for (int ch = 0; ch < 2; ++ch) {
    lowPass[ch].velocity = velocity[ch];
    lowPass[ch].position = position[ch];
  }
  smoothed = smooth;
  mix = m;
  wasActive = active;
}

void FilterEffect::reset() {
  const FilterEffect fresh(*settings, index);
  *this = fresh;
}
