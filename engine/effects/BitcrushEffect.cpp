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
  // Locals for the loop: stores into the buffer could otherwise be taken to
  // change the mix and the crushers, which would then go through memory on
  // every frame.
  Crusher l = left, r = right;
  float m = mix;
  size_t i = 0;
  if (a > 0.0f && m == 1.0f && l.bits >= 1 && l.bits == r.bits && l.holdCounter == r.holdCounter) {
    // Fully on: the mix stays at 1 and both crushers, counting in step, hold
    // their samples for runs of frames; each run is one plain loop, the same
    // sum per sample as below.
    const float held = outputGain * m;
    const float dry = 1.0f - m;
    while (i < frames) {
      if (l.holdCounter >= l.bits) {
        s[0] = held * l.process(s[0]) + dry * s[0];
        s[1] = held * r.process(s[1]) + dry * s[1];
        ++i;
        s += 2;
        continue;
      }
      const size_t run = std::min(frames - i, static_cast<size_t>(l.bits - l.holdCounter));
      const float hl = l.held, hr = r.held;
      for (size_t j = 0; j < run; ++j) {
        s[2 * j] = held * hl + dry * s[2 * j];
        s[2 * j + 1] = held * hr + dry * s[2 * j + 1];
      }
      l.holdCounter += static_cast<int>(run);
      r.holdCounter += static_cast<int>(run);
      i += run;
      s += 2 * run;
    }
  }
  for (; i < frames; ++i, s += 2) {
    // Steps of 0.001, limited to 0..1; the last step down lands on 0 exactly.
    if (a <= 0.0f) {
      if (m <= 0.0f) {
        m = 0.0f;
        break;
      }
      m -= 0.001f;
      if (m < 0.0005f) m = 0.0f;
    } else if (m < 1.0f) {
      m = std::min(1.0f, m + 0.001f);
    }
    s[0] = outputGain * m * l.process(s[0]) + (1.0f - m) * s[0];
    s[1] = outputGain * m * r.process(s[1]) + (1.0f - m) * s[1];
  }
  left = l;
  right = r;
  mix = m;
}

void BitcrushEffect::reset() {
  const BitcrushEffect fresh(*settings, index);
  *this = fresh;
}
