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
// The transform is a complex FFT of the n/2 pairs, untangled into the real
// spectrum afterwards (before it, for the inverse): mixed radix 4 and 2,
// decimation in time, every butterfly rounding exactly as the classic
// scalar KissFFT does (so results match it bit for bit), but stage by stage
// over four lanes at a time. Error: a few float roundings per stage, within
// 1e-6 of the largest value for the sizes in use.
//
// Every table and scratch buffer is made by the constructor; forward and
// inverse allocate nothing. One instance serves one thread at a time.
//
// On x86-64 the interleaved transforms are also built for AVX2 (the same
// four-lane operations with three-operand encodings, so the same results);
// the constructor picks that build when the processor has AVX2.
class RealFFT {
 public:
  static constexpr int kMinLog2n = 2;

  // Sizes from 2^kMinLog2n up to 2^maxLog2n points (maxLog2n at most 24).
  // allowAvx2 false keeps the portable build on any processor.
  explicit RealFFT(int maxLog2n, bool allowAvx2 = true);
  ~RealFFT();
  RealFFT(const RealFFT&) = delete;
  RealFFT& operator=(const RealFFT&) = delete;

  // False when the requested range was unusable; forward and inverse then do
  // nothing.
  bool isValid() const { return valid; }
  int getMaxLog2n() const { return maxLog2n; }
  // True when the AVX2 build runs.
  bool usesAvx2() const { return avx2; }

  // True when this processor can run the AVX2 builds (always false off x86-64).
  static bool processorHasAvx2();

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
  struct Stage {
    int radix = 4;          // 4 or 2
    int span = 1;           // butterflies per group (points apart within one)
    int groups = 1;         // groups of radix * span points
    std::size_t twiddles = 0;  // offset of its twiddles (forward; inverse follows)
  };
  struct Plan {
    std::size_t leafOrder = 0;   // offset in `order`: source of each point
    std::size_t firstStage = 0;  // offset in `stages`, innermost first
    int stageCount = 0;
    std::size_t untangle = 0;    // offset in `untangleTable`
  };

  bool usable(int log2n) const;
  // forward and inverse as built for any processor, and for AVX2.
  bool forwardPortable(float* data, int log2n);
  bool inversePortable(float* data, int log2n);
  bool forwardAvx2(float* data, int log2n);
  bool inverseAvx2(float* data, int log2n);
  // The bodies both builds inline.
  bool forwardBody(float* data, int log2n);
  bool inverseBody(float* data, int log2n);
  void makePlan(int log2n);
  // The complex transform of m points from src (interleaved pairs, or split
  // when srcIm is given), worked in re / im; the result is left there, or
  // written interleaved to out when out is given.
  template <bool Inverse>
  void complexTransform(const Plan& plan, int m, const float* src, const float* srcIm, float* re, float* im,
                        float* out) const;

  int maxLog2n = 0;
  bool valid = false;
  bool avx2 = false;
  std::vector<Plan> plans;  // index log2n
  std::vector<unsigned> order;
  std::vector<Stage> stages;
  // Per stage and direction: for each butterfly u < span the twiddles w^u,
  // w^2u, w^3u (radix 4) or w^u (radix 2), real parts then imaginary parts
  // per power, w = e^(-+2 pi i / (radix * span)).
  std::vector<float> twiddleTable;
  // Per size: the untangling twiddles of k = 1 .. n/4 (index k), forward real,
  // forward imaginary, inverse real, inverse imaginary.
  std::vector<float> untangleTable;
  // Two split complex buffers of the largest n/2 points, and an interleaved
  // copy for the split entry points.
  std::vector<float> scratch;
  std::size_t scratchStride = 0;
  std::vector<float> interleaved;
};
