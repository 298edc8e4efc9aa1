#pragma once

#include <cmath>
#include <numbers>
#include <vector>

// Spectral measurements for the synth tests: Hann-windowed single-frequency
// DFT magnitudes (Goertzel) and the frequency of the strongest peak in a range.
namespace tonemeasure {

// The n samples taken every `stride` floats from x, under a Hann window.
inline std::vector<double> windowed(const float* x, int n, int stride) {
  std::vector<double> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
    out[static_cast<size_t>(i)] = x[static_cast<long>(i) * stride] * hann;
  }
  return out;
}

// DFT magnitude of already windowed samples at `hz` (Goertzel).
inline double magnitudeOfWindowed(const std::vector<double>& w, double rate, double hz) {
  const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (double v : w) {
    const double s = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return std::sqrt(power > 0 ? power : 0);
}

// Hann-windowed magnitude at `hz` of n samples taken every `stride` floats from x.
inline double magnitudeAt(const float* x, int n, int stride, double rate, double hz) {
  return magnitudeOfWindowed(windowed(x, n, stride), rate, hz);
}

// Frequency of the largest spectral peak between lo and hi Hz: a coarse scan
// at a quarter of the bin spacing, then a fine scan around the best point.
inline double peakFrequency(const float* x, int n, int stride, double rate, double lo, double hi) {
  const auto w = windowed(x, n, stride);
  const double coarse = rate / n / 4;
  double best = lo, bestMag = -1;
  for (double f = lo; f <= hi; f += coarse) {
    const double m = magnitudeOfWindowed(w, rate, f);
    if (m > bestMag) {
      bestMag = m;
      best = f;
    }
  }
  const double centre = best;
  const double fine = coarse / 100;
  for (double f = centre - coarse; f <= centre + coarse; f += fine) {
    const double m = magnitudeOfWindowed(w, rate, f);
    if (m > bestMag) {
      bestMag = m;
      best = f;
    }
  }
  return best;
}

// Equal temperament, A4 = note 69 = 440 Hz.
inline double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace tonemeasure
