#include "engine/effects/GateEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioSettings.h"
#include "framework/core/Helpers.h"

GateEffect::GateEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {
  envelopeFilter.design(BiquadFilter::Type::LowPass, 1000.0, 44100.0, 0.5);
}

std::string GateEffect::getName() { return "GATE"; }

float GateEffect::env(const float* frame) {
  return envelopeFilter.process(std::fabs(frame[0] + frame[1]) * 0.5f);
}

void GateEffect::attack() {
  if (slowAttack)
    gain = std::min(1.0f, static_cast<float>(static_cast<double>(gain) + attackStep * 0.01));
  else
    gain = std::min(1.0f, gain + attackStep);
}

void GateEffect::release(float r) {
  gain = (1.0f - r) * gain;
  if (gain < 1e-20f) gain = 0.0f;
}

void GateEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  // Off and faded out: the frame loop would stop at its first frame.
  if (a <= 0.0f && mix == 0.0f) return;
  if (a > 0.0f) {
    threshold = mapf(a * a, 0.0f, 1.0f, -22.0f, -5.0f);
    releaseExponent = mapf(a, 0.0f, 1.0f, 4.0f, 2.9f);
  }
  const float openLevel = db2rms(threshold);
  const float closeLevel = db2rms(threshold - hysteresis);
  const float r = std::pow(10.0f, -releaseExponent);

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    // The fade moves in steps of 0.01; limit it to 0..1 and let the last step
    // down land on 0 exactly, so a switched-off gate leaves the signal alone.
    if (a > 0.0f && mix < 1.0f) {
      mix = std::min(1.0f, static_cast<float>(static_cast<double>(mix) + 0.01));
    } else if (a <= 0.0f && mix > 0.0f) {
      mix = static_cast<float>(static_cast<double>(mix) - 0.01);
      if (mix < 0.005f) mix = 0.0f;
    }
    if (mix == 0.0f) return;

    const float e = env(s);
    if (e > openLevel) {
      if (!open) slowAttack = openLevel * 0.5f < gain;
      open = true;
      belowCount = 0;
      attack();
    } else if (e < closeLevel) {
      if (belowCount < holdFrames) {
        ++belowCount;
        if (open)
          attack();
        else
          release(r);
      } else {
        open = false;
        release(r);
      }
    } else if (open) {
      attack();
    } else {
      release(r);
    }

    const float g = (1.0f - mix) + mix * gain;
    s[0] *= g;
    s[1] *= g;
  }
}
