/*
 * Test helpers for audio: they build interleaved stereo signals, read channels back, compare
 * samples bit for bit and measure levels and spectra. Single-frequency measures window the samples
 * first and then run the Goertzel recurrence. peakFrequency scans coarsely, then refines around
 * the best frequency. Transfer functions average FFT power over half-overlapping Hann frames, and
 * spectrumPeakFrequency refines the strongest bin with a parabola through log powers.
 */
#include "AudioMeasure.h"

#include <cstring>
#include <numbers>
#include <random>
#include <utility>

namespace audiomeasure {

namespace {

// DFT magnitude of w at hz by the Goertzel recurrence: exact for any
// frequency, not only the bin centres.
double goertzel(const std::vector<double>& w, double hz, double sampleRate) {
  // With ω = 2π hz / sampleRate, coeff is 2 cos ω. The final power formula gives |X|² at that ω
  // and is clamped at zero, because rounding can make it slightly negative.
  const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * hz / sampleRate);
  double s1 = 0, s2 = 0;
  for (double v : w) {
    const double s = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return std::sqrt(power > 0 ? power : 0);
}

double windowWeight(Window window, size_t i, size_t n) {
  // Hann divides by n, the periodic form whose last weight is not zero. SymmetricHann divides by n
  // - 1, so both end weights are zero. Rectangular weighs every sample 1.
  const double x = 2.0 * std::numbers::pi * static_cast<double>(i);
  switch (window) {
    case Window::Hann:
      return 0.5 - 0.5 * std::cos(x / static_cast<double>(n));
    case Window::SymmetricHann:
      return 0.5 - 0.5 * std::cos(x / static_cast<double>(n - 1));
    case Window::Rectangular:
      break;
  }
  return 1.0;
}

}  // namespace

// ---- signals ---------------------------------------------------------------

Signal noise(size_t frames, float amplitude, std::uint32_t seed) {
  Noise n(seed);
  // Two interleaved samples per frame, each scaled from the generator's next value.
  Signal s(2 * frames);
  for (float& v : s) v = amplitude * n.next();
  return s;
}

Signal mtNoise(size_t frames, float amplitude, unsigned seed) {
  std::mt19937 rng(seed);
  // Uniform in [-amplitude, amplitude) from a seeded Mersenne Twister, so the same seed repeats
  // the signal.
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  Signal s(2 * frames);
  for (float& v : s) v = dist(rng);
  return s;
}

Signal stereo(const Mono& left, const Mono& right) {
  // The length follows left, and right is read at each of left's indices, so right needs at least
  // as many samples.
  Signal s(2 * left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    s[2 * i] = left[i];
    s[2 * i + 1] = right[i];
  }
  return s;
}

Signal sine(double freq, double sampleRate, size_t frames, double amplitude) {
  Mono m(frames);
  for (size_t i = 0; i < frames; ++i)
    m[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * i / sampleRate));
  return stereo(m);
}

Signal impulse(size_t frames, size_t at, float height) {
  Signal s = silence(frames);
  // The impulse is set in both channels of frame at.
  s[2 * at] = height;
  s[2 * at + 1] = height;
  return s;
}

// ---- reading signals -------------------------------------------------------

Mono channel(const Signal& s, int ch, size_t startFrame, size_t frames) {
  const size_t total = s.size() / 2;
  // Start and length are clamped to the frames the signal holds. With 100 frames, start 90 and 20
  // frames give 10 samples, and a start past the end gives none. ch 0 reads left, 1 reads right.
  startFrame = std::min(startFrame, total);
  frames = std::min(frames, total - startFrame);
  Mono m(frames);
  for (size_t i = 0; i < frames; ++i) m[i] = s[2 * (startFrame + i) + static_cast<size_t>(ch)];
  return m;
}

bool bitIdentical(const Signal& a, const Signal& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    std::uint32_t x, y;
    // Compares raw bits, so 0.0 and -0.0 differ and NaNs with the same bits match, unlike ==.
    std::memcpy(&x, &a[i], 4);
    std::memcpy(&y, &b[i], 4);
    if (x != y) return false;
  }
  return true;
}

bool allFinite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

size_t countSubnormal(const std::vector<float>& v) {
  size_t n = 0;
  for (float x : v)
    if (std::fpclassify(x) == FP_SUBNORMAL) ++n;
  return n;
}

// ---- levels ----------------------------------------------------------------

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  // Pearson correlation over the shorter length: the covariance divided by the square root of both
  // variances' product.
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// ---- spectra ---------------------------------------------------------------

std::vector<double> windowed(const float* x, size_t n, size_t stride, Window window) {
  std::vector<double> out(n);
  // A stride of 2 reads one channel out of interleaved stereo.
  for (size_t i = 0; i < n; ++i) out[i] = x[i * stride] * windowWeight(window, i, n);
  return out;
}

double magnitudeAt(const std::vector<double>& windowed, double hz, double sampleRate) {
  return goertzel(windowed, hz, sampleRate);
}

double peakFrequency(const std::vector<double>& windowed, double sampleRate, double lo, double hi,
                     double stepHz) {
  // A coarse scan in stepHz steps, then a scan at stepHz / 100 within one coarse step either side
  // of the best. The best magnitude from both scans is kept.
  double best = lo, bestMag = -1;
  for (double f = lo; f <= hi; f += stepHz) {
    const double m = goertzel(windowed, f, sampleRate);
    if (m > bestMag) {
      bestMag = m;
      best = f;
    }
  }
  const double centre = best;
  const double fine = stepHz / 100;
  for (double f = centre - stepHz; f <= centre + stepHz; f += fine) {
    const double m = goertzel(windowed, f, sampleRate);
    if (m > bestMag) {
      bestMag = m;
      best = f;
    }
  }
  return best;
}

double peakFrequency(const float* x, size_t n, size_t stride, Window window, double sampleRate, double lo,
                     double hi) {
  // The coarse step is a quarter of the DFT bin width. At 48000 Hz and n = 4800 a bin is 10 Hz, so
  // the scan steps by 2.5 Hz and refines at 0.025 Hz.
  return peakFrequency(windowed(x, n, stride, window), sampleRate, lo, hi,
                       sampleRate / static_cast<double>(n) / 4);
}

double toneAmplitude(const Mono& x, double freq, double sampleRate) {
  // A sine of amplitude A yields a magnitude of about A times half the window's weight sum, so
  // doubling and dividing by the sum gives A back.
  double weights = 0;
  for (size_t i = 0; i < x.size(); ++i) weights += windowWeight(Window::SymmetricHann, i, x.size());
  return 2.0 * goertzel(windowed(x, Window::SymmetricHann), freq, sampleRate) / weights;
}

double responseAt(const Mono& h, double freq, double sampleRate) {
  // With an impulse response and no window, the DFT magnitude at freq is the gain there.
  return goertzel(windowed(h, Window::Rectangular), freq, sampleRate);
}

void fft(std::vector<std::complex<double>>& a) {
  // Iterative radix-2 transform in place, so the size must be a power of two. The first loop
  // reorders samples by bit-reversed index; each later pass combines blocks of len using twiddles
  // e^(-2πik/len).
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

std::vector<double> powerTransfer(const Mono& in, const Mono& out, size_t n) {
  std::vector<double> px(n / 2 + 1, 0.0), py(n / 2 + 1, 0.0);
  std::vector<std::complex<double>> a(n), b(n);
  // Hann frames of n samples hop by n/2. out is read at the same indices as in, so it must be at
  // least as long. Each bin sums |X|² and |Y|² over all frames; their ratio is the power gain, or
  // 0 where the input has no power. Bins run from DC to n/2.
  for (size_t start = 0; start + n <= in.size(); start += n / 2) {
    for (size_t i = 0; i < n; ++i) {
      const double w = windowWeight(Window::Hann, i, n);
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

double spectrumPeakFrequency(const std::vector<double>& spectrum, size_t n, double sampleRate, double lo,
                             double hi) {
  // Searches bins from just above lo up to hi, stopping one short of the last bin so best + 1
  // exists. When best is the maximum, the parabola through the log powers at best - 1, best and
  // best + 1 has its vertex offset between -0.5 and 0.5 bins; equal neighbours give an offset of
  // 0.
  const double binHz = sampleRate / static_cast<double>(n);
  size_t best = 0;
  for (size_t k = static_cast<size_t>(lo / binHz) + 1; k + 1 < spectrum.size() && k * binHz <= hi; ++k)
    if (best == 0 || spectrum[k] > spectrum[best]) best = k;
  const double l = std::log(spectrum[best - 1]), c = std::log(spectrum[best]), r = std::log(spectrum[best + 1]);
  const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
  return (static_cast<double>(best) + offset) * binHz;
}

}  // namespace audiomeasure
