#pragma once

#include <cmath>
#include <cstdint>

// Small helpers shared by the delay and noise effects. Audio thread safe.
namespace dsp {

// Integer part of a frame count, limited to 0..hi; NaN gives 0. Never an
// undefined float-to-int conversion, whatever the tempo or rate.
inline int framesToInt(double v, int hi) {
  if (!(v > 0)) return 0;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

inline float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Brings a read position into 0 <= p < n. Positions computed as
// write - delay (+ n) can land exactly on n through float rounding, which is
// the same place as 0 on the circle; anything else outside (NaN) reads at 0.
inline float wrapPosition(float p, int n) {
  const float size = static_cast<float>(n);
  if (p < 0.0f) p += size;
  if (p >= size) p -= size;
  if (!(p >= 0.0f && p < size)) p = 0.0f;
  return p;
}

// Linear interpolation in a circular buffer of n samples at position p,
// which is first wrapped into the buffer.
inline float readInterpolated(const float* buffer, int n, float p) {
  p = wrapPosition(p, n);
  int i = static_cast<int>(p);
  if (i >= n) i = n - 1;
  const float f = p - static_cast<float>(i);
  int j = i + 1;
  if (j >= n) j -= n;
  return buffer[i] * (1.0f - f) + buffer[j] * f;
}

// What goes back into a feedback buffer: non-finite values become 0 so they
// cannot circulate for ever, and values below 1e-20 become 0 so a decaying
// tail ends in true silence instead of denormal numbers.
inline float cleanFeedback(float v) {
  if (!std::isfinite(v) || std::fabs(v) < 1e-20f) return 0.0f;
  return v;
}

// One step of a one-pole glide from `current` toward `target` (next is the
// glide's new value). Rounding makes a single-precision glide stop short of its
// target, for a slow glide by several units: where it would stall, it moves
// on by the smallest step instead, so it always arrives.
inline float glideOn(float current, float next, float target) {
  if (next == current && current != target) return std::nextafter(current, target);
  return next;
}

// Returns 0 for |v| below 1e-20: for smoothing states that decay toward 0.
inline float flushTiny(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// Small lock-free generator (xorshift32) for noise on the audio thread; seeded,
// so runs repeat exactly.
class Random {
 public:
  explicit Random(std::uint32_t seed = 0x9e3779b9u) : state_(seed != 0 ? seed : 0x9e3779b9u) {}

  std::uint32_t next() {
    std::uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return x;
  }

  // Uniform in lo..hi, never returning hi itself (when hi > lo).
  float uniform(float lo, float hi) {
    const double r = static_cast<double>(next() >> 8) * (1.0 / 16777216.0);
    const double v = static_cast<double>(lo) + r * (static_cast<double>(hi) - lo);
    float out = static_cast<float>(v);
    if (hi > lo && out >= hi) out = std::nextafter(hi, lo);
    return out;
  }

  // uniform in single precision, for noise far below the signal where the
  // double rounding of uniform buys nothing. Never returns hi (when hi > lo).
  float uniformFloat(float lo, float hi) {
    const float r = static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
    float out = lo + r * (hi - lo);
    if (hi > lo && out >= hi) out = std::nextafter(hi, lo);
    return out;
  }

 private:
  std::uint32_t state_;
};

}  // namespace dsp
