#pragma once

#include <cstddef>
#include <vector>

// Real-input FFT of n = 2^log2n points, in the packed form the pitch shifter
// works in.
//
// A real sequence x[0..n-1] is held as n/2 complex pairs: real[i] = x[2i],
// imag[i] = x[2i + 1]. The split functions take the pairs as two arrays; the
// interleaved ones take them as one array of n floats, data[2i] = real[i],
// data[2i + 1] = imag[i], which for a time signal is simply x in order
// (toSplit / fromSplit move between the two forms).
//
// forward: the spectrum X of x, scaled by 2, in n/2 pairs: real[0] = 2 X[0]
// (DC), imag[0] = 2 X[n/2] (Nyquist, also real), real[k] + i imag[k] = 2 X[k]
// for 0 < k < n/2. The sign of the exponent is negative.
// inverse: the unnormalised inverse of that packed spectrum (the sum over the
// full conjugate-symmetric spectrum, no 1/n), so inverse(forward(x)) = 2n x.
//
// The transform is a complex FFT of n/2 points (radix 4, self-sorting, with a
// radix-2 step for odd powers, four lanes at a time) of the pairs, untangled
// into the real spectrum afterwards (before it, for the inverse). The error
// is a few float roundings per stage: well below 1e-6 of the largest bin
// for the sizes in use.
//
// Every table and scratch buffer is made by the constructor; forward and
// inverse allocate nothing. One instance serves one thread at a time.
class RealFFT {
 public:
  static constexpr int kMinLog2n = 2;

  // Sizes from 2^kMinLog2n up to 2^maxLog2n points (maxLog2n at most 24).
  explicit RealFFT(int maxLog2n);
  ~RealFFT();
  RealFFT(const RealFFT&) = delete;
  RealFFT& operator=(const RealFFT&) = delete;

  // False when the requested range was unusable; forward and inverse then do
  // nothing.
  bool isValid() const { return valid; }
  int getMaxLog2n() const { return maxLog2n; }

  // In place on n/2 pairs. A size outside the supported range does nothing
  // and returns false.
  bool forward(float* real, float* imag, int log2n);
  bool inverse(float* real, float* imag, int log2n);
  // In place on n interleaved floats; the cheaper form (no copies).
  bool forward(float* data, int log2n);
  bool inverse(float* data, int log2n);

  // interleaved[2i], interleaved[2i + 1] <-> real[i], imag[i], for i < pairs.
  static void toSplit(const float* interleaved, float* real, float* imag, int pairs);
  static void fromSplit(const float* real, const float* imag, float* interleaved, int pairs);

 private:
  bool usable(int log2n) const;
  // The complex transform of m = 2^log2m points; the result is left in one
  // of the two scratch halves, which is returned (real part; the imaginary
  // part follows at + scratchStride).
  float* complexForward(const float* interleavedIn, int log2m);
  void complexInverse(float* interleavedOut, int log2m);
  const float* stageTwiddles(int log2L) const { return stageTable.data() + stageOffset[log2L]; }
  const float* untangleTwiddles(int log2n) const { return untangleTable.data() + untangleOffset[log2n]; }

  int maxLog2n = 0;
  bool valid = false;
  // For each sub-length L = 2^b of the complex transform (index b >= 2):
  // w^p, w^2p, w^3p for p < L/4, w = e^(-2 pi i / L), as six float arrays
  // (real, imaginary, in that order).
  std::vector<float> stageTable;
  std::vector<std::size_t> stageOffset;
  // For each real size n (index log2n): e^(-2 pi i k / n) for k <= n/4, real
  // parts then imaginary parts.
  std::vector<float> untangleTable;
  std::vector<std::size_t> untangleOffset;
  // Two split complex buffers of the largest n/2 points (ping-pong), and an
  // interleaved copy for the split entry points.
  std::vector<float> scratch;
  std::size_t scratchStride = 0;
  std::vector<float> interleaved;
};
