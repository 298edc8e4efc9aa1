#pragma once

#include <memory>
#include <vector>

struct kiss_fftr_state;

// Real-input FFT of n = 2^log2n points over KissFFT, in the packed split form
// the pitch shifter works in.
//
// A real sequence x[0..n-1] is held as n/2 complex pairs: real[i] = x[2i],
// imag[i] = x[2i + 1] (toSplit / fromSplit move between that and an
// interleaved array).
//
// forward: the spectrum X of x, scaled by 2, in n/2 pairs: real[0] = 2 X[0]
// (DC), imag[0] = 2 X[n/2] (Nyquist, also real), real[k] + i imag[k] = 2 X[k]
// for 0 < k < n/2. The sign of the exponent is negative.
// inverse: the unnormalised inverse of that packed spectrum (the sum over the
// full conjugate-symmetric spectrum, no 1/n), so inverse(forward(x)) = 2n x.
//
// Every set-up and scratch buffer is made by the constructor; forward and
// inverse allocate nothing. One instance serves one thread at a time.
class RealFFT {
 public:
  static constexpr int kMinLog2n = 2;

  // Sizes from 2^kMinLog2n up to 2^maxLog2n points.
  explicit RealFFT(int maxLog2n);
  ~RealFFT();
  RealFFT(const RealFFT&) = delete;
  RealFFT& operator=(const RealFFT&) = delete;

  // False when a set-up could not be made; forward and inverse then do nothing.
  bool isValid() const { return valid; }
  int getMaxLog2n() const { return maxLog2n; }

  // In place on n/2 pairs. A size outside the supported range does nothing
  // and returns false.
  bool forward(float* real, float* imag, int log2n);
  bool inverse(float* real, float* imag, int log2n);

  // interleaved[2i], interleaved[2i + 1] <-> real[i], imag[i], for i < pairs.
  static void toSplit(const float* interleaved, float* real, float* imag, int pairs);
  static void fromSplit(const float* real, const float* imag, float* interleaved, int pairs);

 private:
  bool usable(int log2n) const;

  int maxLog2n = 0;
  bool valid = false;
  std::vector<kiss_fftr_state*> forwardSetups;  // index log2n
  std::vector<kiss_fftr_state*> inverseSetups;
  struct Scratch;  // time samples and n/2 + 1 complex bins of the largest size
  std::unique_ptr<Scratch> scratch;
};
