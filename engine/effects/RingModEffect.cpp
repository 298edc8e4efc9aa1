#include "engine/effects/RingModEffect.h"

#include <algorithm>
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

  // In chunks: first the fade and the carrier's phase, frame by frame (they
  // run from frame to frame), then the sines and the mix, which vectorise.
  // A frame at mix 0 is left as it is and does not advance the carrier.
  constexpr size_t kChunk = 64;
  double phases[kChunk];
  float mixes[kChunk];
  const double step = a > 0.0f ? 0.01 : -0.01;
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    for (size_t i = 0; i < n; ++i) {
      mix = static_cast<float>(static_cast<double>(mix) + step);
      if (mix < 0.0f) mix = 0.0f;
      if (mix > 1.0f) mix = 1.0f;
      mixes[i] = mix;
      phases[i] = mix == 0.0f ? 0.0 : carrier.advance();
    }
    float* c = s + 2 * start;
    for (size_t i = 0; i < n; ++i) {
      const float m = mixes[i];
      const float o = fastmath::sinTurnSelect(phases[i]);
      const float l = c[2 * i], r = c[2 * i + 1];
      c[2 * i] = m == 0.0f ? l : o * l * m + (1.0f - m) * l;
      c[2 * i + 1] = m == 0.0f ? r : o * r * m + (1.0f - m) * r;
    }
  }
}
