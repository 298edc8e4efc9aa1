#pragma once

#include <cmath>
#include <numbers>

#include "engine/effects/FastMath.h"

// Sine oscillator with a double-precision phase in radians.
class Oscillator {
 public:
  Oscillator(float frequency, float sampleRate);

  // Takes a new sample rate (factor = 2 pi / rate, computed in double, stored
  // as float). Rates that are not finite and positive are ignored.
  void setSampleRate(float rate);
  // Advances the phase by frequency x factor and returns its sine. Inline:
  // it runs per sample.
  float tick() { return fastmath::sinTurn(advance()); }
  // Advances the phase as tick does and returns it, for callers that take
  // the sines of many phases at once (fastmath::sinTurnSelect).
  double advance() {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    phase += static_cast<double>(frequency * factor);
    if (phase >= twoPi) phase -= twoPi;
    // Only an absurd frequency steps more than a whole turn; keep the phase in range.
    if (!(phase >= 0.0 && phase < twoPi)) wrapPhase();
    return phase;
  }

  float frequency = 0;  // Hz
  float factor = 0;     // radians per sample per Hz: 2 pi / sampleRate
  double phase = 0;     // radians, 0 <= phase < 2 pi
  float sampleRate = 0;

 private:
  void wrapPhase();
};
