#include "engine/effects/PVocPitchShifter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>

#include "engine/effects/FastMath.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// A bin's phase difference within 1e-4 half turns of an odd number of half
// turns is worked exactly (the test counts whole turns, hence half of it):
// far wider than the error of the fast atan2 (3e-7 rad on each of two
// phases) and of the reciprocal.
constexpr double kNearWrap = 0.5e-4;
// Marks of a bin in the analysis.
constexpr int kNearOdd = 1;
constexpr int kBadBin = 2;

// atan2 of a bin as the library gives it (in float). With a zero part the
// fast one gives the same value (0, +-pi / 2 or +-pi, with the library's
// signs) without a call: silence costs no library calls.
inline double exactPhase(float im, float re) {
  if (im == 0.0f || re == 0.0f) return fastmath::atan2Finite(im, re);
  return std::atan2(im, re);
}

// log2 of n when n is a power of two up to the largest frame, else -1.
int log2OfFrameSize(long n) {
  for (int b = 0; b <= PVocPitchShifter::kMaxLog2FrameSize; ++b)
    if ((1L << b) == n) return b;
  return -1;
}

// floor(y) for |y| below 2^31 without a jump or a library call, so loops
// over it vectorise; larger values (never met: y counts turns of a phase
// kept within one) are limited to +-2^31 first. NaN gives NaN.
inline double floorNear(double y) {
  const double limited = std::max(-2147483647.0, std::min(2147483647.0, y));
  const double t = static_cast<double>(static_cast<int>(limited));
  const double f = t > limited ? t - 1.0 : t;
  return y == y ? f : y;
}

}  // namespace

PVocPitchShifter::PVocPitchShifter(bool allowAvx2) : fft(kMaxLog2FrameSize, allowAvx2) {
  if (!fft.isValid()) std::cout << "Error - unable to allocate FFT setup buffers" << std::endl;
}

PVocPitchShifter::~PVocPitchShifter() = default;

void PVocPitchShifter::shiftBuffer(FloatBuffer& mono) {
  ratio = std::pow(2.0f, semitones / 12.0f);
  vox2PitchShift(ratio, static_cast<long>(mono.size()), frameSize, oversampling, 44100.0f,
                 mono.data(), mono.data());
}

void PVocPitchShifter::prepare(int n, int o) {
  if (n != currentFrameSize || o != currentOversampling) restart(n, o);
}

void PVocPitchShifter::restart(int n, int o) {
  currentFrameSize = n;
  currentOversampling = o;
  rover = 0;
  inFifo.fill(0.0f);
  outFifo.fill(0.0f);
  outputAccum.fill(0.0f);
  lastPhase.fill(0.0);
  lastSpectrum.fill(0.0f);
  sumPhase.fill(0.0);
  for (int k = 0; k < n; ++k) window[k] = 0.5 - 0.5 * std::cos(kTwoPi * k / n);
}

void PVocPitchShifter::vox2PitchShift(float pitchRatio, long count, long n, long o,
                                      float sampleRate, const float* in, float* out) {
  if (count <= 0) return;
  const int log2n = log2OfFrameSize(n);
  const bool usable = fft.isValid() && log2n >= 4 && log2n <= kMaxLog2FrameSize && o >= 1 &&
                      o <= n && n % o == 0;
  if (!usable) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(count) * sizeof(float));
    return;
  }
  if (n != currentFrameSize || o != currentOversampling) restart(static_cast<int>(n), static_cast<int>(o));
  // Out-of-range requests would make bin indices meaningless; keep the ratio sane.
  if (!(pitchRatio > 0.0f && pitchRatio <= 64.0f)) pitchRatio = 1.0f;
  const double fs = (sampleRate > 0.0f && std::isfinite(sampleRate)) ? sampleRate : 44100.0;

  const long step = n / o;
  const long latency = n - step;
  if (rover == 0) rover = latency;
  // Runs up to the next frame boundary: the run's input is taken in before
  // its output is written, so in and out may be the same array.
  for (long i = 0; i < count;) {
    const long run = std::min(count - i, n - rover);
    float* fifoIn = inFifo.data() + rover;
    const float* fifoOut = outFifo.data() + (rover - latency);
    for (long k = 0; k < run; ++k) {
      const float x = in[i + k];
      fifoIn[k] = std::isfinite(x) ? x : 0.0f;
    }
    std::memcpy(out + i, fifoOut, static_cast<size_t>(run) * sizeof(float));
    i += run;
    rover += run;
    if (rover >= n) {
      rover = latency;
      processFrame(pitchRatio, static_cast<int>(n), static_cast<int>(o), log2n, fs);
    }
  }
}

// The body both builds of the frame inline.
__attribute__((always_inline)) inline void PVocPitchShifter::processFrameBody(float pitchRatio, int n, int o,
                                                                           int log2n, double fs) {
  const int half = n / 2;
  const int step = n / o;
  const double binHz = fs / n;
  const double expct = kTwoPi * step / n;
  float* w = work.data();

  // Division by the oversampling (and by the overlap-add norm, n / 2 times
  // it) is exact as a multiplication when it is a power of two, as it is in
  // use; other factors keep the division.
  const bool exactInverse = (o & (o - 1)) == 0;
  const double inverseO = 1.0 / o;
  const double norm = static_cast<double>(half) * o;
  const double inverseNorm = 1.0 / norm;

  // Windowed frame, transformed in the packed split form. Only work[0, n)
  // takes part in the transforms; the analysis also reads the pair at n (the
  // bin n / 2 of this layout), which stays 0 on this side of the transform.
  w[n] = 0.0f;
  w[n + 1] = 0.0f;
  for (int k = 0; k < n; ++k) w[k] = static_cast<float>(window[k] * inFifo[k]);
  fft.forward(w, log2n);

  // Analysis: magnitude and true frequency of every bin. First the parts of
  // each bin alone (vectorised), then the phase differences in double.
  float* phases = binPhase.data();
  for (int k = 0; k <= half; ++k) {
    const float re = w[2 * k];
    const float im = w[2 * k + 1];
    const double magn = 2.0 * std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im);
    // A bin of NaN or infinity is marked (NaN) for the check below.
    const bool bad = !(magn <= DBL_MAX);
    const float phase = fastmath::atan2Finite(im, re);
    anaMagn[k] = bad ? NAN : static_cast<float>(magn);
    phases[k] = bad ? 0.0f : phase;
  }
  // The phase difference is wrapped to the nearest even number of half
  // turns, found by truncation: where the half turns lie next to an odd
  // number (in silence and on exact input every difference is a multiple of
  // a quarter turn), the rounding of the fast atan2 and of a reciprocal
  // could fall on the other side and move the bin's frequency by two bins
  // for good. Those bins are marked (kNearOdd) and worked again exactly
  // below, as are bad bins (kBadBin) for the spectrum kept for the next frame.
  const double inversePi = 1.0 / kPi;
  const double oOverTwoPi = o / kTwoPi;
  int* marks = binMarks.data();
  int anyMarks = 0;
  for (int k = 0; k <= half; ++k) {
    const double phase = phases[k];
    double d = phase - lastPhase[k] - k * expct;
    // A bad bin starts again from phase 0 with no magnitude.
    const bool bad = !(std::fabs(d) <= DBL_MAX) || std::isnan(anaMagn[k]);
    d = bad ? 0.0 : d;
    lastPhase[k] = bad ? 0.0 : phase;
    anaMagn[k] = bad ? 0.0f : anaMagn[k];
    const double turns = std::max(-1e9, std::min(1e9, d * inversePi));
    const double pastOdd = 0.5 * (turns - 1.0);
    const int mark = (std::fabs(pastOdd - fastmath::roundNear(pastOdd)) < kNearWrap ? kNearOdd : 0) |
                     (bad ? kBadBin : 0);
    marks[k] = mark;
    anyMarks |= mark;
    int q = static_cast<int>(turns);
    q += (q & 1) * (q >= 0 ? 1 : -1);
    d -= kPi * static_cast<double>(q);
    d *= oOverTwoPi;
    anaFreq[k] = k * binHz + d * binHz;
  }
  // Exactly: the library's atan2 of this frame's and the last frame's bin,
  // and a division.
  float* last = lastSpectrum.data();
  if ((anyMarks & kNearOdd) != 0) {
    for (int k = 0; k <= half; ++k) {
      if ((marks[k] & kNearOdd) == 0) continue;
      const double phase = exactPhase(w[2 * k + 1], w[2 * k]);
      double d = phase - exactPhase(last[2 * k + 1], last[2 * k]);
      d -= k * expct;
      long q = static_cast<long>(d / kPi);
      q += q >= 0 ? (q & 1) : -(q & 1);
      d -= kPi * static_cast<double>(q);
      d = o * d / kTwoPi;
      anaFreq[k] = k * binHz + d * binHz;
      lastPhase[k] = phase;
    }
  }
  std::memcpy(last, w, static_cast<size_t>(n + 2) * sizeof(float));
  if ((anyMarks & kBadBin) != 0) {
    for (int k = 0; k <= half; ++k) {
      if ((marks[k] & kBadBin) == 0) continue;
      last[2 * k] = 0.0f;
      last[2 * k + 1] = 0.0f;
    }
  }

  // Bins moved by the ratio: bin k lands on j = k x ratio truncated, the
  // magnitudes of the bins landing on one j summed in order, the frequency
  // of the last kept. j never falls as k rises, so one pass fills every
  // target in order, clearing the ones no bin lands on.
  int filled = 0;  // targets below this are final
  for (int k = 0; k <= half; ++k) {
    const int j = static_cast<int>(k * pitchRatio);
    if (j > half) break;
    if (j >= filled) {
      for (; filled < j; ++filled) {
        synMagn[filled] = 0.0f;
        synFreq[filled] = 0.0;
      }
      synMagn[j] = 0.0f;
      filled = j + 1;
    }
    synMagn[j] += anaMagn[k];
    synFreq[j] = anaFreq[k] * pitchRatio;
  }
  for (; filled <= half; ++filled) {
    synMagn[filled] = 0.0f;
    synFreq[filled] = 0.0;
  }

  // Synthesis: accumulate each bin's phase, kept within one turn (double),
  // then the bins' sines and cosines (float, vectorised).
  const double inverseBinHz = 1.0 / binHz;
  const double inverseTwoPi = 1.0 / kTwoPi;
  for (int k = 0; k <= half; ++k) {
    double d = (synFreq[k] - k * binHz) * inverseBinHz;
    d = (exactInverse ? kTwoPi * d * inverseO : kTwoPi * d / o) + k * expct;
    double p = sumPhase[k] + d;
    p -= kTwoPi * floorNear((p + kPi) * inverseTwoPi);
    sumPhase[k] = p;
    // Within one turn a float angle is as exact as the float result.
    phases[k] = static_cast<float>(p);
  }
  for (int k = 0; k <= half; ++k) {
    float sine, cosine;
    fastmath::sincosf(phases[k], sine, cosine);
    w[2 * k] = synMagn[k] * cosine;
    w[2 * k + 1] = synMagn[k] * sine;
  }

  fft.inverse(w, log2n);

  // Overlap-add of the inverse scaled by 1/4 (folded into the norm: scaling
  // by a power of two is exact in double), then hand one step to the output
  // and shift both FIFOs.
  if (exactInverse) {
    const double quarterInverseNorm = 0.25 * inverseNorm;
    for (int k = 0; k < n; ++k)
      outputAccum[k] = static_cast<float>(outputAccum[k] + 2.0 * window[k] * w[k] * quarterInverseNorm);
  } else {
    for (int k = 0; k < n; ++k)
      outputAccum[k] = static_cast<float>(outputAccum[k] + 2.0 * window[k] * (w[k] * 0.25f) / norm);
  }
  std::copy(outputAccum.begin(), outputAccum.begin() + step, outFifo.begin());
  std::memmove(outputAccum.data(), outputAccum.data() + step, static_cast<size_t>(n) * sizeof(float));
  std::memmove(inFifo.data(), inFifo.data() + step, static_cast<size_t>(n - step) * sizeof(float));
}

void PVocPitchShifter::processFrame(float pitchRatio, int n, int o, int log2n, double fs) {
  if (fft.usesAvx2())
    processFrameAvx2(pitchRatio, n, o, log2n, fs);
  else
    processFramePortable(pitchRatio, n, o, log2n, fs);
}

void PVocPitchShifter::processFramePortable(float pitchRatio, int n, int o, int log2n, double fs) {
  processFrameBody(pitchRatio, n, o, log2n, fs);
}

// The per-bin loops run in double, two lanes wide with SSE2; the AVX2 build
// runs them four wide. Off x86-64 it is the portable build again, never
// chosen.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void PVocPitchShifter::processFrameAvx2(float pitchRatio, int n, int o, int log2n, double fs) {
  processFrameBody(pitchRatio, n, o, log2n, fs);
}

void PVocPitchShifter::reset() {
  semitones = 0;
  frameSize = 1024;
  oversampling = 4;
  ratio = 1;
  inFifo.fill(0.0f);
  outFifo.fill(0.0f);
  work.fill(0.0f);
  lastPhase.fill(0.0);
  sumPhase.fill(0.0);
  outputAccum.fill(0.0f);
  anaFreq.fill(0.0);
  anaMagn.fill(0.0f);
  synFreq.fill(0.0);
  synMagn.fill(0.0f);
  binPhase.fill(0.0f);
  lastSpectrum.fill(0.0f);
  binMarks.fill(0);
  window.fill(0.0);
  rover = 0;
  currentFrameSize = 0;
  currentOversampling = 0;
}
