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
  float sines[kChunk];
  float mixes[kChunk];
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();

  if (a > 0.0f && mix == 1.0f) {
    // Fully faded in: the mix stays at 1 for the block, and only the carrier
    // runs from frame to frame.
    for (size_t start = 0; start < frames; start += kChunk) {
      const size_t n = std::min(kChunk, frames - start);
      for (size_t i = 0; i < n; ++i) phases[i] = carrier.advance();
      for (size_t i = 0; i < n; ++i) sines[i] = fastmath::sinTurnSelect(phases[i]);
      float* c = s + 2 * start;
      constexpr float m = 1.0f;
      for (size_t i = 0; i < n; ++i) {
        const float o = sines[i];
        const float l = c[2 * i], r = c[2 * i + 1];
        c[2 * i] = o * l * m + (1.0f - m) * l;
        c[2 * i + 1] = o * r * m + (1.0f - m) * r;
      }
    }
    return;
  }

  const double step = a > 0.0f ? 0.01 : -0.01;
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    for (size_t i = 0; i < n; ++i) {
      mix = static_cast<float>(static_cast<double>(mix) + step);
      if (mix < 0.0f) mix = 0.0f;
      if (mix > 1.0f) mix = 1.0f;
      mixes[i] = mix;
      phases[i] = mix == 0.0f ? 0.0 : carrier.advance();
    }
    for (size_t i = 0; i < n; ++i) sines[i] = fastmath::sinTurnSelect(phases[i]);
    float* c = s + 2 * start;
    for (size_t i = 0; i < n; ++i) {
      const float m = mixes[i];
      const float o = sines[i];
      const float l = c[2 * i], r = c[2 * i + 1];
      c[2 * i] = m == 0.0f ? l : o * l * m + (1.0f - m) * l;
      c[2 * i + 1] = m == 0.0f ? r : o * r * m + (1.0f - m) * r;
    }
  }
}

void RingModEffect::reset() {
  const RingModEffect fresh(*settings, index);
  *this = fresh;
}
