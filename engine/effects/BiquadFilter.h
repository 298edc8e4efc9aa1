#pragma once

#include <cfloat>
#include <cmath>

// Second-order filter with the Audio EQ Cookbook designs. Designed in double
// precision, run in single precision (direct form I). Audio thread, no
// allocation.
class BiquadFilter {
 public:
  enum class Type {
    LowPass,
    // Band-pass with constant skirt gain: the peak gain equals Q.
    BandPass,
  };

  // Centre or corner f0 and sample rate fs in Hz. Leaves the state alone.
  void design(Type type, double f0, double fs, double q);
  // Sets the normalised coefficients directly (a0 = 1).
  void setCoefficients(float b0, float b1, float b2, float a1, float a2);
  // Takes another filter's normalised coefficients; keeps this filter's state.
  void copyCoefficients(const BiquadFilter& other);
  // One sample. A non-finite result clears the state and gives 0, so one bad
  // input sample cannot stay in the filter; results that have decayed below
  // 1e-20 become 0, so silence never leaves denormal numbers behind.
  float process(float x) {
    float y = nb0 * x + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
    // One test for both rare cases, so the usual path has no choice in the
    // filter's own recursion.
    const float size = std::fabs(y);
    if (!(size >= 1e-20f && size <= FLT_MAX)) [[unlikely]] {
      if (!(size <= FLT_MAX)) {
        reset();
        return 0.0f;
      }
      y = 0.0f;
    }
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  void reset() { y1 = y2 = x1 = x2 = 0.0f; }

  // Design values.
  double alpha = 0, a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
  // Normalised coefficients: b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0.
  float nb0 = 0, nb1 = 0, nb2 = 0, na1 = 0, na2 = 0;
  // State.
  float y1 = 0, y2 = 0, x1 = 0, x2 = 0;
};
