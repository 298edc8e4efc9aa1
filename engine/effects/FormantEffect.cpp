#include "engine/effects/FormantEffect.h"

#include <algorithm>

#include "engine/effects/DspUtil.h"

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
}

void FormantEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // Steps of 0.01, limited to 0..1; the last step down lands on 0 exactly.
    if (a > 0.0f) {
      mix = std::min(1.0f, mix + 0.01f);
    } else {
      if (mix <= 0.0f) return;
      mix -= 0.01f;
      if (mix < 0.005f) mix = 0.0f;
    }
    updateFormants(a);
    const float l = s[0];
    const float r = s[1];
    s[0] = mix * (firstLeft.process(l) + secondLeft.process(l)) * 0.5f + (1.0f - mix) * l;
    s[1] = mix * (firstRight.process(r) + secondRight.process(r)) * 0.5f + (1.0f - mix) * r;
  }
}
