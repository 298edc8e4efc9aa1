#pragma once

// Test helpers for the effects: an effect on its own AudioSettings, signal
// generators, and measurements (windowed tone amplitude, RMS, spectra).
// Measurements are plain double-precision maths, independent of the effects.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/AudioSettings.h"
#include "framework/core/FloatBuffer.h"
#include "support/AllocationCounter.h"

namespace fxb {

// Effect numbers (column of the scene amounts).
enum : int {
  kCrush = 0,
  kComb = 2,
  kRing = 3,
  kGate = 6,
  kFilter = 7,
  kDub = 10,
  kTalkbox = 12,
  kVibroFlange = 13,
  kDirty = 14,
  kCompressor = 15,
};

// Interleaved stereo samples.
using Signal = std::vector<float>;
using Mono = std::vector<float>;

// One effect on its own settings block; the amount goes into scene 0.
template <class Effect>
class Rig {
 public:
  Rig(int index, float amount, float sampleRate = 48000.0f) : fx(settings, index) {
    settings.sampleRate = sampleRate;
    setAmount(amount);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void setAmount(float a) { settings.preset.scenes[settings.preset.currScene].values[fx.index] = a; }

  // Runs `in` through the effect in blocks of `blockFrames` frames.
  Signal run(const Signal& in, size_t blockFrames = 256) {
    Signal out;
    out.reserve(in.size());
    FloatBuffer block;
    for (size_t pos = 0; pos < in.size(); pos += 2 * blockFrames) {
      const size_t n = std::min(2 * blockFrames, in.size() - pos);
      block.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                   in.begin() + static_cast<std::ptrdiff_t>(pos + n));
      fx.process(block);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  AudioSettings settings;
  Effect fx;
};

// ---- signals ---------------------------------------------------------------

// Uniform white noise in -1..1 from a fixed seed (xorshift32).
class Noise {
 public:
  explicit Noise(std::uint32_t seed = 12345u) : state_(seed) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(static_cast<double>(state_) / 2147483648.0 - 1.0);
  }

 private:
  std::uint32_t state_;
};

inline Signal stereo(const Mono& left, const Mono& right) {
  Signal s(2 * left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    s[2 * i] = left[i];
    s[2 * i + 1] = right[i];
  }
  return s;
}
inline Signal stereo(const Mono& both) { return stereo(both, both); }

inline Signal constant(float value, size_t frames) { return Signal(2 * frames, value); }
inline Signal silence(size_t frames) { return constant(0.0f, frames); }

inline Signal sine(double freq, double sampleRate, size_t frames, double amplitude = 1.0) {
  Mono m(frames);
  for (size_t i = 0; i < frames; ++i)
    m[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * i / sampleRate));
  return stereo(m);
}

// Independent noise on the two channels.
inline Signal noise(size_t frames, float amplitude = 0.5f, std::uint32_t seed = 12345u) {
  Noise n(seed);
  Signal s(2 * frames);
  for (float& v : s) v = amplitude * n.next();
  return s;
}

inline Signal impulse(size_t frames, size_t at = 0, float height = 1.0f) {
  Signal s = silence(frames);
  s[2 * at] = height;
  s[2 * at + 1] = height;
  return s;
}

inline void append(Signal& a, const Signal& b) { a.insert(a.end(), b.begin(), b.end()); }

// ---- measurements ----------------------------------------------------------

inline Mono channel(const Signal& s, int ch, size_t startFrame = 0,
                    size_t frames = std::numeric_limits<size_t>::max()) {
  const size_t total = s.size() / 2;
  startFrame = std::min(startFrame, total);
  frames = std::min(frames, total - startFrame);
  Mono m(frames);
  for (size_t i = 0; i < frames; ++i) m[i] = s[2 * (startFrame + i) + static_cast<size_t>(ch)];
  return m;
}

inline double rms(const Mono& x, size_t start = 0, size_t len = std::numeric_limits<size_t>::max()) {
  start = std::min(start, x.size());
  len = std::min(len, x.size() - start);
  if (len == 0) return 0.0;
  double sum = 0;
  for (size_t i = start; i < start + len; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(len));
}

inline double toDb(double v) { return 20.0 * std::log10(v); }

// Amplitude of the sine component at `freq` (Hann window, one DFT term).
inline double toneAmplitude(const Mono& x, double freq, double sampleRate) {
  const size_t n = x.size();
  std::complex<double> sum = 0;
  double weights = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / static_cast<double>(n - 1));
    const double ph = -2.0 * std::numbers::pi * freq * i / sampleRate;
    sum += w * x[i] * std::complex<double>(std::cos(ph), std::sin(ph));
    weights += w;
  }
  return 2.0 * std::abs(sum) / weights;
}

// Magnitude of the (unwindowed) DFT of an impulse response at `freq`: the
// filter's gain there, once the response has died away inside `h`.
inline double responseAt(const Mono& h, double freq, double sampleRate) {
  std::complex<double> sum = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    const double ph = -2.0 * std::numbers::pi * freq * i / sampleRate;
    sum += static_cast<double>(h[i]) * std::complex<double>(std::cos(ph), std::sin(ph));
  }
  return std::abs(sum);
}

// In-place radix-2 FFT; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

// Power transfer |Y|^2 / |X|^2 per bin (0..n/2), Welch-averaged over
// half-overlapping Hann windows of n samples.
inline std::vector<double> powerTransfer(const Mono& in, const Mono& out, size_t n) {
  std::vector<double> px(n / 2 + 1, 0.0), py(n / 2 + 1, 0.0);
  std::vector<std::complex<double>> a(n), b(n);
  for (size_t start = 0; start + n <= in.size(); start += n / 2) {
    for (size_t i = 0; i < n; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / static_cast<double>(n));
      a[i] = w * in[start + i];
      b[i] = w * out[start + i];
    }
    fft(a);
    fft(b);
    for (size_t k = 0; k <= n / 2; ++k) {
      px[k] += std::norm(a[k]);
      py[k] += std::norm(b[k]);
    }
  }
  std::vector<double> h(n / 2 + 1);
  for (size_t k = 0; k <= n / 2; ++k) h[k] = px[k] > 0 ? py[k] / px[k] : 0.0;
  return h;
}

// Frequency of the largest value of a per-bin spectrum between lo and hi Hz,
// refined by a parabola through the peak bin and its neighbours.
inline double peakFrequency(const std::vector<double>& spectrum, size_t n, double sampleRate,
                            double lo, double hi) {
  const double binHz = sampleRate / static_cast<double>(n);
  size_t best = 0;
  for (size_t k = static_cast<size_t>(lo / binHz) + 1; k + 1 < spectrum.size() && k * binHz <= hi; ++k)
    if (best == 0 || spectrum[k] > spectrum[best]) best = k;
  const double l = std::log(spectrum[best - 1]), c = std::log(spectrum[best]),
               r = std::log(spectrum[best + 1]);
  const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
  return (static_cast<double>(best) + offset) * binHz;
}

// True when the two signals hold the same bits sample by sample.
inline bool bitIdentical(const Signal& a, const Signal& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    std::uint32_t x, y;
    std::memcpy(&x, &a[i], 4);
    std::memcpy(&y, &b[i], 4);
    if (x != y) return false;
  }
  return true;
}

inline size_t countSubnormal(const Signal& s) {
  size_t n = 0;
  for (float v : s)
    if (std::fpclassify(v) == FP_SUBNORMAL) ++n;
  return n;
}

// ---- checks shared by every effect ----------------------------------------

// After construction and one block of warm-up per mode, process() allocates
// nothing for any amount and any block up to the warm-up size.
template <class Effect>
void expectNoAllocation(int index, std::initializer_list<float> amounts) {
  Rig<Effect> rig(index, 0.0f);
  const Signal source = noise(1024);
  FloatBuffer block;
  block.assign(source.begin(), source.end());
  for (float a : amounts) {
    rig.setAmount(a);
    rig.fx.process(block);
  }
  size_t allocations;
  {
    testsupport::AllocationCounter counter;
    for (int round = 0; round < 3; ++round) {
      for (float a : amounts) {
        rig.setAmount(a);
        for (size_t frames : {1024u, 1u, 255u, 0u}) {
          block.resize(2 * frames);  // never beyond the capacity from above
          std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(2 * frames), block.begin());
          rig.fx.process(block);
        }
      }
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
}

// NaN, infinities, huge and denormal input samples and out-of-range amounts
// never poison the effect: once they have passed, the output is finite again.
// Blocks of odd sample counts and empty blocks are accepted. Under the
// sanitizer build this also proves that no undefined conversion or shift runs.
template <class Effect>
void expectSurvivesExtremeInput(int index, std::initializer_list<float> amounts) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> all(amounts);
  for (float a : {-1.0f, 2.0f, nan, inf, -inf, 1e30f}) all.push_back(a);
  const float bad[] = {nan, inf, -inf, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f, -nan, 3e38f};

  Signal in = noise(2000);
  for (int rep = 0; rep < 4; ++rep)
    for (float v : bad) {
      in.push_back(v);
      in.push_back(-v);
    }
  const size_t clean = in.size() / 2;
  append(in, noise(3000, 0.5f, 99u));

  for (float a : all) {
    for (size_t blockFrames : {1u, 7u, 256u}) {
      Rig<Effect> rig(index, a);
      const Signal out = rig.run(in, blockFrames);
      size_t nonFinite = 0;
      for (size_t i = 2 * (clean + 1); i < out.size(); ++i)
        if (!std::isfinite(out[i])) ++nonFinite;
      EXPECT_EQ(nonFinite, 0u) << "amount " << a << ", blocks of " << blockFrames;
    }
  }

  // Amounts jumping at every block of a random size, odd sample counts included.
  Rig<Effect> rig(index, 0.0f);
  Noise pick(7u);
  const Signal source = noise(800);
  FloatBuffer block;
  for (int i = 0; i < 400; ++i) {
    const float r = 0.5f * (pick.next() + 1.0f);
    rig.setAmount(i % 17 == 0 ? nan : r < 0.1f ? 0.0f : r > 0.9f ? 1.0f : r);
    const size_t samples = static_cast<size_t>(0.5f * (pick.next() + 1.0f) * 1500.0f);
    block.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(samples));
    rig.fx.process(block);
    for (size_t k = 0; k < block.size(); ++k) ASSERT_TRUE(std::isfinite(block[k]));
  }
}

// A burst of noise and then a long tail at `tailLevel`: no denormal number ever
// reaches the output. Returns the output.
template <class Effect>
Signal expectNoDenormals(int index, float amount, size_t tailFrames, float tailLevel = 0.0f) {
  Rig<Effect> rig(index, amount);
  Signal in = noise(4800);
  append(in, constant(tailLevel, tailFrames));
  const Signal out = rig.run(in, 512);
  EXPECT_EQ(countSubnormal(out), 0u) << "amount " << amount;
  return out;
}

}  // namespace fxb
