#include "engine/effects/DubDelayEffect.h"

#include <algorithm>

#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

DubDelayEffect::Line::Line() {
  // Constant-skirt band-pass at 700 Hz, Q 0.86, for 48000 Hz.
  bandPass.setCoefficients(0.043439869f, 0.0f, -0.043439869f, -1.8910108f, 0.89897704f);
}

DubDelayEffect::DubDelayEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string DubDelayEffect::getName() { return "DUB"; }

float DubDelayEffect::Line::run(float* s, size_t frames, float a, float maxMix) {
  float m = wet, sd = smoothedDelay;
  int wp = writePosition;
  const float fb = feedback, gl = glide, omg = oneMinusGlide;
  const float target = static_cast<float>(targetDelay);
  float* const b = buffer.data();
  // A local copy, so that writing the line cannot be taken to change it.
  BiquadFilter filter = bandPass;
  // In chunks: first the fade, the glide and the read positions, which
  // depend on nothing in the line; then, where every delay of the chunk is
  // longer than the chunk (no read can meet a write of the same chunk), all
  // reads, the feedback filter and all writes in separate passes, else the
  // frames one by one, reading before writing, as the line runs.
  constexpr size_t kChunk = 64;
  float wets[kChunk], positions[kChunk], ys[kChunk];
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float* c = s + 2 * start;
    const int firstWrite = wp;
    float shortest = sd, longest = sd;
    for (size_t i = 0; i < n; ++i) {
      // Steps of 0.01, limited to 0..maxMix; the last step down lands on 0
      // exactly, so the send never turns negative.
      if (a <= 0.0f && m > 0.0f) {
        m -= 0.01f;
        if (m < 0.005f) m = 0.0f;
      } else if (a > 0.0f && m < maxMix) {
        m = std::min(maxMix, m + 0.01f);
      }
      wets[i] = m;
      if (++wp >= kSize) wp = 0;
      sd = dsp::glideOn(sd, omg * target + gl * sd, target);
      shortest = std::min(shortest, sd);
      longest = std::max(longest, sd);
      float rp = static_cast<float>(wp) - sd;
      if (rp < 0.0f) rp += static_cast<float>(kSize);
      positions[i] = rp;
    }
    readPosition = positions[n - 1];
    const float margin = static_cast<float>(n) + 2.0f;
    if (shortest >= margin && longest <= static_cast<float>(kSize) - margin) {
      for (size_t i = 0; i < n; ++i) ys[i] = dsp::readInterpolated(b, kSize, positions[i]);
      // positions[] now holds what the filter gives.
      for (size_t i = 0; i < n; ++i) {
        const float x = c[2 * i] * (2.0f * wets[i]);
        positions[i] = filter.process(x + fb * ys[i]);
      }
      // The band-pass gives 0 for a non-finite input and the saturator is
      // bounded, so the buffer only ever holds finite values.
      int w = firstWrite;
      for (size_t i = 0; i < n; ++i) {
        if (++w >= kSize) w = 0;
        b[w] = dsp::cleanFeedback(saturate(positions[i]));
      }
    } else {
      int w = firstWrite;
      for (size_t i = 0; i < n; ++i) {
        if (++w >= kSize) w = 0;
        const float y = dsp::readInterpolated(b, kSize, positions[i]);
        const float x = c[2 * i] * (2.0f * wets[i]);
        b[w] = dsp::cleanFeedback(saturate(filter.process(x + fb * y)));
        ys[i] = y;
      }
    }
    for (size_t i = 0; i < n; ++i) {
      const float mi = wets[i];
      const float send = 2.0f * mi;
      const float dry = c[2 * i];
      const float x = dry * send;
      c[2 * i] = (x + mi * (ys[i] - x)) + (1.0f - send) * dry;
    }
  }
  bandPass = filter;
  smoothedDelay = sd;
  writePosition = wp;
  wet = m;
  return m;
}

void DubDelayEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f && left.wet <= 0.0f) return;
  if (a > 0.0f) {
    left.delayControl = a;
    right.delayControl = 0.97f * a + 0.03f;
  }
  // The delay control holds still for the block.
  for (Line* line : {&left, &right})
    line->targetDelay = static_cast<int>(mapf(line->delayControl, 0.0f, 1.0f, 1000.0f, 22050.0f));

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  // Both lines follow the same fade from the same wet level, so each can run
  // through the block on its own.
  right.wet = left.wet;
  left.run(s, frames, a, maximumMix);
  right.run(s + 1, frames, a, maximumMix);

  if (a <= 0.0f && left.wet <= 0.0f) {
    std::fill(left.buffer.begin(), left.buffer.end(), 0.0f);
    std::fill(right.buffer.begin(), right.buffer.end(), 0.0f);
    // The band-passes go quiet with their buffers, so a later switch-on
    // does not feed their old ringing back into the empty lines.
    left.bandPass.reset();
    right.bandPass.reset();
  }
}
