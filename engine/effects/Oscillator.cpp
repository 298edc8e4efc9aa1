#include "engine/effects/Oscillator.h"

#include <cmath>
#include <numbers>

Oscillator::Oscillator(float frequency, float sampleRate) : frequency(frequency) {
  setSampleRate(sampleRate);
}

void Oscillator::setSampleRate(float rate) {
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  sampleRate = rate;
  factor = static_cast<float>(2.0 * std::numbers::pi / rate);
}

float Oscillator::tick() {
  constexpr double twoPi = 2.0 * std::numbers::pi;
  phase += static_cast<double>(frequency * factor);
  if (phase >= twoPi) phase -= twoPi;
  // Only an absurd frequency steps more than a whole turn; keep the phase in range.
  if (!(phase >= 0.0 && phase < twoPi)) {
    phase = std::isfinite(phase) ? std::fmod(phase, twoPi) : 0.0;
    if (phase < 0.0) phase += twoPi;
  }
  return static_cast<float>(std::sin(phase));
}
