/*
 * Sample-rate setup and the slow-path phase wrap behind the header's inline advance.
 */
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

void Oscillator::wrapPhase() {
  constexpr double twoPi = 2.0 * std::numbers::pi;
  // A non-finite phase restarts at 0; fmod keeps the sign, so negatives are lifted by 2 pi.
  phase = std::isfinite(phase) ? std::fmod(phase, twoPi) : 0.0;
  if (phase < 0.0) phase += twoPi;
}
