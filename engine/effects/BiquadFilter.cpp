/*
 * Computes the filter's coefficients from the cookbook formulas in double precision and keeps
 * them, divided by a0, as the floats that process() runs on. The two setters write those floats
 * directly and leave the filter's state untouched.
 */
#include "engine/effects/BiquadFilter.h"

#include <cmath>
#include <numbers>

void BiquadFilter::design(Type type, double f0, double fs, double q) {
  // For f0 = 1000 Hz at fs = 48000 Hz, w0 is about 0.131 rad and cw about 0.991.
  const double w0 = 2.0 * std::numbers::pi * f0 / fs;
  const double cw = std::cos(w0);
  const double sw = std::sin(w0);
  alpha = sw / (2.0 * q);
  switch (type) {
    case Type::LowPass:
      b0 = (1.0 - cw) / 2.0;
      b1 = 1.0 - cw;
      b2 = (1.0 - cw) / 2.0;
      break;
    case Type::BandPass:
      b0 = sw / 2.0;
      b1 = 0.0;
      b2 = -sw / 2.0;
      break;
  }
  a0 = 1.0 + alpha;
  a1 = -2.0 * cw;
  a2 = 1.0 - alpha;
  nb0 = static_cast<float>(b0 / a0);
  nb1 = static_cast<float>(b1 / a0);
  nb2 = static_cast<float>(b2 / a0);
  na1 = static_cast<float>(a1 / a0);
  na2 = static_cast<float>(a2 / a0);
}

void BiquadFilter::setCoefficients(float b0n, float b1n, float b2n, float a1n, float a2n) {
  nb0 = b0n;
  nb1 = b1n;
  nb2 = b2n;
  na1 = a1n;
  na2 = a2n;
}

void BiquadFilter::copyCoefficients(const BiquadFilter& other) {
  setCoefficients(other.nb0, other.nb1, other.nb2, other.na1, other.na2);
}
