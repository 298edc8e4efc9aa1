#include "engine/effects/GateEffect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/AudioSettings.h"
#include "framework/core/Helpers.h"

GateEffect::GateEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {
  envelopeFilter.design(BiquadFilter::Type::LowPass, 1000.0, 44100.0, 0.5);
}

std::string GateEffect::getName() { return "GATE"; }

float GateEffect::env(const float* frame) {
  return envelopeFilter.process(std::fabs(frame[0] + frame[1]) * 0.5f);
}

void GateEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  // Off and faded out: the frame loop would stop at its first frame.
  if (a <= 0.0f && mix == 0.0f) return;
  if (a > 0.0f) {
    threshold = mapf(a * a, 0.0f, 1.0f, -22.0f, -5.0f);
    releaseExponent = mapf(a, 0.0f, 1.0f, 4.0f, 2.9f);
  }
  const float openLevel = db2rms(threshold);
  const float closeLevel = db2rms(threshold - hysteresis);
  const float r = std::pow(10.0f, -releaseExponent);

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  // The frame loop works on local copies (kept in registers), stored back
  // when it ends: the same steps as env, attack and release.
  const float b0 = envelopeFilter.nb0, b1 = envelopeFilter.nb1, b2 = envelopeFilter.nb2;
  const float a1 = envelopeFilter.na1, a2 = envelopeFilter.na2;
  float x1 = envelopeFilter.x1, x2 = envelopeFilter.x2;
  float y1 = envelopeFilter.y1, y2 = envelopeFilter.y2;
  float m = mix, g = gain;
  bool isOpen = open, slow = slowAttack;
  int below = belowCount;
  const float keep = 1.0f - r;
  const float step = attackStep;
  const double slowStep = attackStep * 0.01;
  // env, BiquadFilter::process step for step.
  auto envelope = [&](float in) {
    float y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    const float size = std::fabs(y);
    if (!(size >= 1e-20f && size <= FLT_MAX)) [[unlikely]] {
      if (!(size <= FLT_MAX)) {
        x1 = x2 = y1 = y2 = 0.0f;
        return 0.0f;
      }
      y = 0.0f;
    }
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    return y;
  };
  auto attackNow = [&] {
    g = slow ? std::min(1.0f, static_cast<float>(static_cast<double>(g) + slowStep))
             : std::min(1.0f, g + step);
  };
  auto releaseNow = [&] {
    g = keep * g;
    if (g < 1e-20f) g = 0.0f;
  };
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // The fade moves in steps of 0.01; limit it to 0..1 and let the last step
    // down land on 0 exactly, so a switched-off gate leaves the signal alone.
    if (a > 0.0f && m < 1.0f) {
      m = std::min(1.0f, static_cast<float>(static_cast<double>(m) + 0.01));
    } else if (a <= 0.0f && m > 0.0f) {
      m = static_cast<float>(static_cast<double>(m) - 0.01);
      if (m < 0.005f) m = 0.0f;
    }
    if (m == 0.0f) break;

    const float e = envelope(std::fabs(s[0] + s[1]) * 0.5f);
    if (e > openLevel) {
      if (!isOpen) slow = openLevel * 0.5f < g;
      isOpen = true;
      below = 0;
      attackNow();
    } else if (e < closeLevel) {
      if (below < holdFrames) {
        ++below;
        if (isOpen)
          attackNow();
        else
          releaseNow();
      } else {
        isOpen = false;
        releaseNow();
      }
    } else if (isOpen) {
      attackNow();
    } else {
      releaseNow();
    }

    const float level = (1.0f - m) + m * g;
    s[0] *= level;
    s[1] *= level;
  }
  envelopeFilter.x1 = x1;
  envelopeFilter.x2 = x2;
  envelopeFilter.y1 = y1;
  envelopeFilter.y2 = y2;
  mix = m;
  gain = g;
  open = isOpen;
  slowAttack = slow;
  belowCount = below;
}

void GateEffect::reset() {
  const GateEffect fresh(*settings, index);
  *this = fresh;
}
