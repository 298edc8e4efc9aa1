#include "engine/effects/RingModEffect.h"

#include <cmath>
#include <numbers>

#include "engine/AudioSettings.h"

RingModEffect::RingModEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string RingModEffect::getName() { return "RING"; }

void RingModEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f && mix == 0.0f) return;
  if (a > 0.0f) {
    carrier.frequency = 20.0f + 2000.0f * a;
    const float rate = settings->sampleRate;
    if (rate > 0.0f && std::isfinite(rate)) {
      carrier.sampleRate = rate;
      carrier.factor = 2.0f * std::numbers::pi_v<float> / rate;
    }
  }

  const double step = a > 0.0f ? 0.01 : -0.01;
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    mix = static_cast<float>(static_cast<double>(mix) + step);
    if (mix < 0.0f) {
      mix = 0.0f;
      continue;
    }
    if (mix > 1.0f) mix = 1.0f;
    if (mix == 0.0f) continue;
    const float o = carrier.tick();
    s[0] = o * s[0] * mix + (1.0f - mix) * s[0];
    s[1] = o * s[1] * mix + (1.0f - mix) * s[1];
  }
}
