#include "engine/effects/CombEffect.h"

#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

CombEffect::CombEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CombEffect::getName() { return "COMB"; }

void CombEffect::Line::run(float* s, size_t frames) {
  // Faded out and staying so: every frame would pass unchanged.
  if (wet == 0.0f && wetTarget == 0.0f) return;
  float w = wet, g = gain, fb = feedback, sd = smoothedDelay, rp = readPosition;
  int wp = writePosition;
  const float wt = wetTarget, gt = gainTarget, ft = feedbackTarget;
  const float gl = glide, omg = oneMinusGlide;
  const float target = static_cast<float>(targetDelay);
  float* const b = buffer.data();
  for (size_t i = 0; i < frames; ++i) {
    const float x = s[2 * i];
    w = static_cast<float>(0.99 * w + 0.01 * wt);
    if (w < 1e-9f) w = 0.0f;
    if (w < 0.002f) continue;
    g = static_cast<float>(0.99 * g + 0.01 * gt);
    fb = static_cast<float>(0.99 * fb + 0.01 * ft);
    if (++wp >= kSize) wp = 0;
    sd = dsp::glideOn(sd, gl * sd + omg * target, target);
    rp = static_cast<float>(wp) - sd;
    if (rp < 0.0f) rp += static_cast<float>(kSize);
    const float y = dsp::readInterpolated(b, kSize, rp);
    b[wp] = dsp::cleanFeedback(x + fb * y);
    s[2 * i] = g * (x + w * (y - x));
  }
  wet = w;
  gain = g;
  feedback = fb;
  smoothedDelay = sd;
  readPosition = rp;
  writePosition = wp;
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
  // The two lines share nothing: each runs through the block on its own.
  left.run(s, frames);
  right.run(s + 1, frames);
  wasOn = a > 0.0f;
}
