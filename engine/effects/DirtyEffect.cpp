#include "engine/effects/DirtyEffect.h"

#include <algorithm>
#include <cstddef>


DirtyEffect::DirtyEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string DirtyEffect::getName() { return "DIRTY"; }

void DirtyEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (mix == 0.0f && a <= 0.0f) return;

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // Steps of 0.001, limited to 0..1; the last step down lands on 0 exactly.
    if (a > 0.0f) {
      if (mix < 1.0f) mix = std::min(1.0f, static_cast<float>(static_cast<double>(mix) + 0.001));
    } else {
      mix = static_cast<float>(static_cast<double>(mix) - 0.001);
      if (mix < 0.0005f) {
        mix = 0.0f;
        return;
      }
    }
    const float next = static_cast<float>(0.995 * smoothed + 0.005 * a);
    if (a > 0.0f && mix == 1.0f && next == smoothed && smoothed >= 1e-9f) {
      // Fully on and the glide settled: the drive stays as it is for the
      // rest of the block, which is then one plain (vectorised) loop.
      steadyRun(s, frames - i);
      return;
    }
    smoothed = next;
    // Below 1e-9 its fourth power would be a denormal and the drive is 1 anyway.
    if (smoothed < 1e-9f) smoothed = 0.0f;
    const float s2 = smoothed * smoothed;
    const float drive = 9.0f * s2 * s2 + 1.0f;
    s[0] = mix * 0.8f * saturate(s[0] * drive) + (1.0f - mix) * s[0];
    s[1] = mix * 0.8f * saturate(s[1] * drive) + (1.0f - mix) * s[1];
  }
}

void DirtyEffect::steadyRun(float* s, size_t frames) {
  const float s2 = smoothed * smoothed;
  const float drive = 9.0f * s2 * s2 + 1.0f;
  const float m = mix;
  for (size_t i = 0; i < 2 * frames; ++i) s[i] = m * 0.8f * saturate(s[i] * drive) + (1.0f - m) * s[i];
}

void DirtyEffect::reset() {
  const DirtyEffect fresh(*settings, index);
  *this = fresh;
}
