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

void VibroFlangeEffect::Line::run(float* s, const float* o, const float* feedbacks,
                                  const float* wets, const float* mixes, size_t frames) {
  float* const b = buffer.data();
  const float d = static_cast<float>(depth);
  int wp = writePosition;
  float sd = smoothedDelay, rp = readPosition;
  for (size_t i = 0; i < frames; ++i) {
    const float x = s[2 * i];
    if (++wp >= kSize) wp = 0;
    sd = static_cast<float>(0.999 * sd + 0.001 * (d - d * o[i]));
    float y;
    if (sd < 1.0f) {
      // Under one sample the read lies between this input, which is not in
      // the buffer yet, and the previous one (the slot at the write position
      // still holds the oldest sample of the circle).
      const float f = std::max(0.0f, sd);
      const float previous = b[(wp + kSize - 1) % kSize];
      rp = static_cast<float>(wp) - f;
      y = x * (1.0f - f) + previous * f;
    } else {
      rp = static_cast<float>(wp) - sd;
      if (rp < 0.0f) rp += static_cast<float>(kSize);
      y = dsp::readInterpolated(b, kSize, rp);
    }
    b[wp] = dsp::cleanFeedback(x + feedbacks[i] * y);
    const float wet = wets[i];
    const float mix = mixes[i];
    s[2 * i] = mix * (wet * y + (1.0f - wet) * x) + (1.0f - mix) * x;
  }
  writePosition = wp;
  smoothedDelay = sd;
  readPosition = rp;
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

  // What both lines share per frame first, then each line through the chunk.
  constexpr size_t kChunk = 256;
  float o[kChunk], feedbacks[kChunk], wets[kChunk], mixes[kChunk];
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    for (size_t i = 0; i < n; ++i) {
      // Feedback glides toward 0 in the vibrato: flush it before it turns denormal.
      left.feedback = dsp::flushTiny(0.99f * left.feedback + 0.01f * feedbackTarget);
      left.wet = 0.99f * left.wet + 0.01f * wetTarget;
      mix = dsp::flushTiny(static_cast<float>(0.99 * mix + 0.01 * mixTarget));
      feedbacks[i] = left.feedback;
      wets[i] = left.wet;
      mixes[i] = mix;
      o[i] = left.oscillator.tick();
    }
    left.run(s + 2 * start, o, feedbacks, wets, mixes, n);
    right.run(s + 2 * start + 1, o, feedbacks, wets, mixes, n);
  }
  right.feedback = left.feedback;
  right.wet = left.wet;
  right.oscillator = left.oscillator;
}
