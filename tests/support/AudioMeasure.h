#pragma once

// Test signals and sound measurements for the audio tests. A Signal is
// interleaved stereo (L, R, L, R); a Mono is one channel. Measurements are
// plain double-precision maths, independent of the code under test.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace audiomeasure {

using Signal = std::vector<float>;
using Mono = std::vector<float>;

// "To the end" for a length in frames or samples.
inline constexpr size_t kToEnd = std::numeric_limits<size_t>::max();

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

// Independent uniform noise in -amplitude..amplitude on the two channels. The
// two generators give different sequences for the same seed: `noise` draws
// from Noise, `mtNoise` from std::mt19937 through
// std::uniform_real_distribution<float>.
Signal noise(size_t frames, float amplitude = 0.5f, std::uint32_t seed = 12345u);
Signal mtNoise(size_t frames, float amplitude, unsigned seed);

Signal stereo(const Mono& left, const Mono& right);
inline Signal stereo(const Mono& both) { return stereo(both, both); }

inline Signal constant(float value, size_t frames) { return Signal(2 * frames, value); }
inline Signal silence(size_t frames) { return constant(0.0f, frames); }

// The same sine on both channels, starting at phase 0.
Signal sine(double freq, double sampleRate, size_t frames, double amplitude = 1.0);

// Silence with one sample of `height` on both channels at frame `at`.
Signal impulse(size_t frames, size_t at = 0, float height = 1.0f);

inline void append(Signal& a, const Signal& b) { a.insert(a.end(), b.begin(), b.end()); }

// ---- reading signals -------------------------------------------------------

// Channel `ch` of `frames` frames from `startFrame`, cut at the end of s.
Mono channel(const Signal& s, int ch, size_t startFrame = 0, size_t frames = kToEnd);

// True when the two signals hold the same bits sample by sample.
bool bitIdentical(const Signal& a, const Signal& b);

bool allFinite(const std::vector<float>& v);
size_t countSubnormal(const std::vector<float>& v);

// ---- levels ----------------------------------------------------------------

// RMS of x[start, start + len), cut at the end of x; 0 for an empty range.
template <class T>
double rms(const std::vector<T>& x, size_t start = 0, size_t len = kToEnd) {
  start = std::min(start, x.size());
  len = std::min(len, x.size() - start);
  if (len == 0) return 0.0;
  double sum = 0;
  for (size_t i = start; i < start + len; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(len));
}

inline double toDb(double v) { return 20.0 * std::log10(v); }

// Pearson correlation of the first min(a.size(), b.size()) values.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

// ---- spectra ---------------------------------------------------------------

// Window for a segment of n samples, i = 0..n-1.
enum class Window {
  Rectangular,    // 1
  Hann,           // 0.5 - 0.5 cos(2 pi i / n): periodic, as in a spectrogram
  SymmetricHann,  // 0.5 - 0.5 cos(2 pi i / (n - 1)): 0 at both ends
};

// The n samples taken every `stride` floats from x (stride 2 reads one channel
// of interleaved stereo), times the window.
std::vector<double> windowed(const float* x, size_t n, size_t stride, Window window);
inline std::vector<double> windowed(const Mono& x, Window window) {
  return windowed(x.data(), x.size(), 1, window);
}

// |X(hz)|, the magnitude of the DFT of already windowed samples at any
// frequency (Goertzel), not normalised.
double magnitudeAt(const std::vector<double>& windowed, double hz, double sampleRate);

// Frequency of the largest magnitudeAt between lo and hi Hz: a scan in steps
// of stepHz from lo, then steps of stepHz / 100 within one step of the best.
double peakFrequency(const std::vector<double>& windowed, double sampleRate, double lo, double hi,
                     double stepHz);
// The same for n samples every `stride` floats from x under `window`, with
// steps of a quarter of the bin spacing, sampleRate / n / 4.
double peakFrequency(const float* x, size_t n, size_t stride, Window window, double sampleRate, double lo,
                     double hi);

// Amplitude of the sine component at freq: SymmetricHann window, normalised
// by twice the window's sum so that a full-scale sine gives 1.
double toneAmplitude(const Mono& x, double freq, double sampleRate);

// Magnitude of the unwindowed DFT of an impulse response at freq: the
// filter's gain there, once the response has died away inside h.
double responseAt(const Mono& h, double freq, double sampleRate);

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a);

// Power transfer |Y|^2 / |X|^2 per bin (0..n/2), Welch-averaged over
// half-overlapping Hann windows of n samples.
std::vector<double> powerTransfer(const Mono& in, const Mono& out, size_t n);

// Frequency of the largest value of a per-bin spectrum of an n-point
// transform between lo and hi Hz, refined by a parabola through the log of the
// peak bin and its neighbours.
double spectrumPeakFrequency(const std::vector<double>& spectrum, size_t n, double sampleRate, double lo,
                             double hi);

// Equal temperament, A4 = note 69 = 440 Hz.
inline double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace audiomeasure
