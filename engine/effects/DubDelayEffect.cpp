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

float DubDelayEffect::Line::process(float x) {
  if (++writePosition >= kSize) writePosition = 0;
  const float target = static_cast<float>(targetDelay);
  smoothedDelay = dsp::glideOn(smoothedDelay, oneMinusGlide * target + glide * smoothedDelay, target);
  readPosition = static_cast<float>(writePosition) - smoothedDelay;
  if (readPosition < 0.0f) readPosition += static_cast<float>(kSize);
  const float y = dsp::readInterpolated(buffer.data(), kSize, readPosition);
  // The band-pass gives 0 for a non-finite input and the saturator is bounded,
  // so the buffer only ever holds finite values.
  buffer[writePosition] = dsp::cleanFeedback(saturate(bandPass.process(x + feedback * y)));
  return x + wet * (y - x);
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
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // Steps of 0.01, limited to 0..maximumMix; the last step down lands on 0
    // exactly, so the send never turns negative.
    float m = left.wet;
    if (a <= 0.0f && m > 0.0f) {
      m -= 0.01f;
      if (m < 0.005f) m = 0.0f;
      left.wet = right.wet = m;
    } else if (a > 0.0f && m < maximumMix) {
      m = std::min(maximumMix, m + 0.01f);
      left.wet = right.wet = m;
    }
    const float send = 2.0f * m;
    s[0] = left.process(s[0] * send) + (1.0f - send) * s[0];
    s[1] = right.process(s[1] * send) + (1.0f - send) * s[1];
  }

  if (a <= 0.0f && left.wet <= 0.0f) {
    std::fill(left.buffer.begin(), left.buffer.end(), 0.0f);
    std::fill(right.buffer.begin(), right.buffer.end(), 0.0f);
    // The band-passes go quiet with their buffers, so a later switch-on
    // does not feed their old ringing back into the empty lines.
    left.bandPass.reset();
    right.bandPass.reset();
  }
}
