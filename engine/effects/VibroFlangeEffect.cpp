#include "engine/effects/VibroFlangeEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

VibroFlangeEffect::VibroFlangeEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index) {}

std::string VibroFlangeEffect::getName() { return "VIBROFLANGE"; }

bool VibroFlangeEffect::isBipolar() { return true; }

float VibroFlangeEffect::Line::process(float x, float o) {
  if (++writePosition >= kSize) writePosition = 0;
  const float d = static_cast<float>(depth);
  smoothedDelay = static_cast<float>(0.999 * smoothedDelay + 0.001 * (d - d * o));
  float y;
  if (smoothedDelay < 1.0f) {
    // Under one sample the read lies between this input, which is not in the
    // buffer yet, and the previous one (the slot at the write position still
    // holds the oldest sample of the circle).
    const float f = std::max(0.0f, smoothedDelay);
    const float previous = buffer[(writePosition + kSize - 1) % kSize];
    readPosition = static_cast<float>(writePosition) - f;
    y = x * (1.0f - f) + previous * f;
  } else {
    readPosition = static_cast<float>(writePosition) - smoothedDelay;
    if (readPosition < 0.0f) readPosition += static_cast<float>(kSize);
    y = dsp::readInterpolated(buffer.data(), kSize, readPosition);
  }
  buffer[writePosition] = dsp::cleanFeedback(x + feedback * y);
  return wet * y + (1.0f - wet) * x;
}

void VibroFlangeEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const double d = static_cast<double>(a) - 0.5;
  mixTarget = std::fabs(d) > 0.04 ? 1.0f : 0.0f;
  if (std::fabs(d) <= 0.04 && mix < 0.01f) {
    std::fill(left.buffer.begin(), left.buffer.end(), 0.0f);
    std::fill(right.buffer.begin(), right.buffer.end(), 0.0f);
    return;
  }

  const double u = 2.0 * d;
  if (std::fabs(u) < 0.05) {
    mixTarget = 0.0f;
  } else {
    int depth;
    float rate;
    if (u > 0.0) {
      const float uf = static_cast<float>(u);
      feedbackTarget = mapf(uf, 0.0f, 1.0f, 0.7f, 0.2f, true);
      wetTarget = 0.5f;
      depth = static_cast<int>(mapf(uf, 0.0f, 0.5f, 1.0f, 200.0f, true));
      rate = mapf(uf, 0.5f, 1.0f, 0.0f, 1.0f, true);
    } else {
      const float v = static_cast<float>(-u);
      feedbackTarget = 0.0f;
      wetTarget = 1.0f;
      depth = static_cast<int>(v < 0.2f ? mapf(v, 0.0f, 0.2f, 1.0f, 100.0f, true)
                                        : mapf(v, 0.2f, 1.0f, 100.0f, 40.0f, true));
      rate = mapf(v, 0.4f, 1.0f, 0.5f, 7.0f, true);
    }
    left.depth = depth;
    left.oscillator.frequency = rate;
    left.oscillator.setSampleRate(settings->sampleRate);
  }
  right.depth = left.depth;
  right.oscillator = left.oscillator;

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // Feedback glides toward 0 in the vibrato: flush it before it turns denormal.
    left.feedback = dsp::flushTiny(0.99f * left.feedback + 0.01f * feedbackTarget);
    left.wet = 0.99f * left.wet + 0.01f * wetTarget;
    right.feedback = left.feedback;
    right.wet = left.wet;
    mix = dsp::flushTiny(static_cast<float>(0.99 * mix + 0.01 * mixTarget));
    const float o = left.oscillator.tick();
    s[0] = mix * left.process(s[0], o) + (1.0f - mix) * s[0];
    s[1] = mix * right.process(s[1], o) + (1.0f - mix) * s[1];
  }
  right.oscillator = left.oscillator;
}
