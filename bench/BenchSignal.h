#pragma once

// The engine benchmarks' shared settings and test signal.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace benchsignal {

constexpr double kRate = 48000.0;
constexpr double kTempo = 120.0;

// Two seconds of stereo test signal: uniform noise peaking at -12 dBFS in
// each channel plus a 440 Hz sine at -12 dBFS.
inline const std::vector<float>& testSignal() {
  static const std::vector<float> signal = [] {
    const size_t frames = static_cast<size_t>(kRate) * 2;
    std::vector<float> s(frames * 2);
    std::uint32_t state = 0x9E3779B9u;
    const float amplitude = std::pow(10.0f, -12.0f / 20.0f);
    for (size_t f = 0; f < frames; ++f) {
      const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(f) / kRate;
      const float sine = amplitude * static_cast<float>(std::sin(phase));
      for (int c = 0; c < 2; ++c) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float noise = amplitude * (static_cast<float>(state) / 2147483648.0f - 1.0f);
        s[2 * f + c] = 0.5f * (noise + sine);
      }
    }
    return s;
  }();
  return signal;
}

}  // namespace benchsignal
