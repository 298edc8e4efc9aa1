#include "engine/effects/CombEffect.h"

#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

CombEffect::CombEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CombEffect::getName() { return "COMB"; }

float CombEffect::Line::process(float x) {
  wet = static_cast<float>(0.99 * wet + 0.01 * wetTarget);
  // The fade toward 0 would otherwise end in denormal numbers.
  if (wet < 1e-9f) wet = 0.0f;
  if (wet < 0.002f) return x;
  gain = static_cast<float>(0.99 * gain + 0.01 * gainTarget);
  feedback = static_cast<float>(0.99 * feedback + 0.01 * feedbackTarget);
  if (++writePosition >= kSize) writePosition = 0;
  const float target = static_cast<float>(targetDelay);
  smoothedDelay = dsp::glideOn(smoothedDelay, glide * smoothedDelay + oneMinusGlide * target, target);
  readPosition = static_cast<float>(writePosition) - smoothedDelay;
  if (readPosition < 0.0f) readPosition += static_cast<float>(kSize);
  const float y = dsp::readInterpolated(buffer.data(), kSize, readPosition);
  buffer[writePosition] = dsp::cleanFeedback(x + feedback * y);
  return gain * (x + wet * (y - x));
}

void CombEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f) {
    for (Line* line : {&left, &right}) {
      line->gainTarget = 1.0f;
      line->wetTarget = 0.0f;
      line->feedbackTarget = 0.0f;
    }
  } else {
    const int target = static_cast<int>(mapf(a, 0.0f, 1.0f, 20.0f, 2000.0f));
    for (Line* line : {&left, &right}) {
      line->targetDelay = target;
      line->wetTarget = 0.6f;
      line->feedbackTarget = 0.96f;
      line->gainTarget = 0.7f;
      if (!wasOn) line->smoothedDelay = static_cast<float>(target);
    }
  }

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    s[0] = left.process(s[0]);
    s[1] = right.process(s[1]);
  }
  wasOn = a > 0.0f;
}
