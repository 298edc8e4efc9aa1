#include "engine/effects/BitcrushEffect.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Helpers.h"

namespace {
// x as a 16-bit sample with the `bits` lowest bits cleared (toward minus
// infinity), back as a float. Input beyond +-2^30 / 32767 is limited and NaN
// reads as 0, so the conversion to int is always defined.
float quantise(float x, int bits) {
  float scaled = x * 32767.0f;
  if (std::isnan(scaled)) scaled = 0.0f;
  scaled = std::clamp(scaled, -1073741824.0f, 1073741824.0f);
  const int mask = -(1 << bits);
  return static_cast<float>(static_cast<int>(scaled) & mask) / 32767.0f;
}
}  // namespace

BitcrushEffect::BitcrushEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string BitcrushEffect::getName() { return "CRUSH"; }

float BitcrushEffect::Crusher::process(float x) {
  if (bits < 1) return x;
  const int c = holdCounter;
  ++holdCounter;
  if (c >= bits) {
    holdCounter = 0;
    held = quantise(x, bits);
  }
  return held;
}

void BitcrushEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a != 0.0f) {
    const float scaled = static_cast<float>(std::sqrt(static_cast<double>(a)) * 0.8);
    left.bits = right.bits = static_cast<int>(scaled * 14.0f);
  }
  if (!(mix > 0.0f || a > 0.0f)) return;

  const float outputGain = mapf(a, 0.0f, 1.0f, 1.0f, 0.6f);
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // Steps of 0.001, limited to 0..1; the last step down lands on 0 exactly.
    if (a <= 0.0f) {
      if (mix <= 0.0f) {
        mix = 0.0f;
        return;
      }
      mix -= 0.001f;
      if (mix < 0.0005f) mix = 0.0f;
    } else if (mix < 1.0f) {
      mix = std::min(1.0f, mix + 0.001f);
    }
    s[0] = outputGain * mix * left.process(s[0]) + (1.0f - mix) * s[0];
    s[1] = outputGain * mix * right.process(s[1]) + (1.0f - mix) * s[1];
  }
}
