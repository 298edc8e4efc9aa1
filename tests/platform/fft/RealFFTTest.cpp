/*
 * Checks RealFFT, which transforms 2^log2n real floats in place, either interleaved or as split
 * re/im halves. In the packed result, pair 0 carries DC in the real slot and Nyquist in the
 * imaginary slot, and every bin is twice the DFT. Results are compared with direct
 * double-precision DFTs, inverse after forward must give 2n times the input, and the split and
 * interleaved entry points and the portable and AVX2 builds must agree exactly. Transforms must
 * not allocate, and sizes out of range must be refused without touching the data.
 */
#include "platform/fft/RealFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Split form of a real sequence, as the transform takes it.
struct Split {
  std::vector<float> re, im;
  // Holds n/2 pairs: toSplit takes the pair count, putting even-indexed samples in re and odd ones
  // in im, matching the interleaved layout where data[2k] and data[2k+1] are bin k's real and
  // imaginary parts.
  explicit Split(const std::vector<float>& x) : re(x.size() / 2), im(x.size() / 2) {
    RealFFT::toSplit(x.data(), re.data(), im.data(), static_cast<int>(x.size() / 2));
  }
};

std::vector<float> tone(int n, double cycles, double phase) {
  std::vector<float> x(n);
  // With cycles = n/2 and phase 0 the samples alternate +1 and -1, which is the Nyquist case
  // below.
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::cos(2 * kPi * cycles * i / n + phase));
  return x;
}

}  // namespace

// The packed layout: pair 0 holds DC and Nyquist, every bin is twice the DFT.
TEST(RealFFT, ForwardPacksTwiceTheSpectrum) {
  // The constructor argument is the largest log2n the instance accepts (fft(11) refuses 12 further
  // down), and 13 covers every size used here.
  RealFFT fft(13);
  ASSERT_TRUE(fft.isValid());
  const int n = 1024;
  struct Case {
    const char* what;
    std::vector<float> x;
    int bin;
    float re, im;  // expected packed value at `bin`
  };
  // Expected values for n = 1024: a constant 1 has DC 1024, doubled to 2048 in re[0]; the
  // alternating tone sums to 1024 at bin n/2, doubled in im[0]; a cosine at bin 5 has DFT n/2 =
  // 512, doubled to 1024; cos shifted by -π/2 is a sine whose bin 37 is -512i, doubled to -1024 in
  // im.
  std::vector<Case> cases = {
      {"DC", std::vector<float>(n, 1.0f), 0, 2.0f * n, 0.0f},
      {"Nyquist", tone(n, n / 2, 0), 0, 0.0f, 2.0f * n},
      {"cosine bin 5", tone(n, 5, 0), 5, 1.0f * n, 0.0f},
      {"sine bin 37", tone(n, 37, -kPi / 2), 37, 0.0f, -1.0f * n},
  };
  for (auto& c : cases) {
    Split s(c.x);
    // 10 is log2 of n = 1024.
    ASSERT_TRUE(fft.forward(s.re.data(), s.im.data(), 10));
    for (int k = 0; k < n / 2; ++k) {
      const float wantRe = k == c.bin ? c.re : 0.0f;
      const float wantIm = k == c.bin ? c.im : 0.0f;
      EXPECT_NEAR(s.re[k], wantRe, 1e-2) << c.what << " bin " << k;
      EXPECT_NEAR(s.im[k], wantIm, 1e-2) << c.what << " bin " << k;
    }
  }
}

// Against a direct DFT in double precision, on noise, for every size used.
TEST(RealFFT, ForwardMatchesDirectTransform) {
  RealFFT fft(13);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int log2n : {2, 5, 10, 11}) {
    const int n = 1 << log2n;
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    Split s(x);
    ASSERT_TRUE(fft.forward(s.re.data(), s.im.data(), log2n));
    // k runs through n/2 inclusive because the Nyquist bin is checked in im[0].
    for (int k = 0; k <= n / 2; ++k) {
      double re = 0, im = 0;
      for (int i = 0; i < n; ++i) {
        re += x[i] * std::cos(2 * kPi * k * i / n);
        im -= x[i] * std::sin(2 * kPi * k * i / n);
      }
      // Both the sums and their rounding error grow with the length, so the tolerance scales with
      // n.
      const double tol = 1e-4 * n;
      if (k == 0) {
        EXPECT_NEAR(s.re[0], 2 * re, tol);
      } else if (k == n / 2) {
        EXPECT_NEAR(s.im[0], 2 * re, tol);
      } else {
        EXPECT_NEAR(s.re[k], 2 * re, tol) << n << " " << k;
        EXPECT_NEAR(s.im[k], 2 * im, tol) << n << " " << k;
      }
    }
  }
}

TEST(RealFFT, InverseOfForwardIsTwiceNTimesTheInput) {
  RealFFT fft(13);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int log2n : {3, 11, 13}) {
    const int n = 1 << log2n;
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    Split s(x);
    std::vector<float> data = x;
    // Counts allocations from here on; all four transform calls below must make none.
    testsupport::AllocationCounter counter;
    ASSERT_TRUE(fft.forward(s.re.data(), s.im.data(), log2n));
    ASSERT_TRUE(fft.inverse(s.re.data(), s.im.data(), log2n));
    ASSERT_TRUE(fft.forward(data.data(), log2n));
    ASSERT_TRUE(fft.inverse(data.data(), log2n));
    EXPECT_EQ(counter.count(), 0u);
    // Forward doubles each bin and the inverse sums the full spectrum without dividing by n, so
    // the result is 2n·x; for n = 8 and x[i] = 0.5 that gives 8.
    for (int i = 0; i < n; ++i) ASSERT_NEAR(data[i], 2.0f * n * x[i], 1e-5 * n) << i;
    std::vector<float> y(n);
    RealFFT::fromSplit(s.re.data(), s.im.data(), y.data(), n / 2);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(y[i], 2.0f * n * x[i], 2e-3 * n) << i;
  }
}

// Every size against a direct DFT in double, both directions, in the
// interleaved form. The transform's error stays within 1e-6 of the largest
// value it produces (noise input: the largest bin is a few times the typical
// one, so this bounds the error of every bin, not only the loud ones).
TEST(RealFFT, EverySizeMatchesDirectTransformsWithinAMillionth) {
  RealFFT fft(13);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  // Every size from kMinLog2n up to the instance's maximum of 13.
  for (int log2n = RealFFT::kMinLog2n; log2n <= 13; ++log2n) {
    const int n = 1 << log2n;
    const int m = n / 2;
    // Angles are tabulated once per size; reducing k·i modulo n picks each angle from the table.
    std::vector<double> cosine(n), sine(n);
    for (int i = 0; i < n; ++i) {
      cosine[i] = std::cos(2 * kPi * i / n);
      sine[i] = std::sin(2 * kPi * i / n);
    }
    // Forward: x real -> packed 2 X.
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    std::vector<float> data = x;
    ASSERT_TRUE(fft.forward(data.data(), log2n));
    std::vector<double> want(n);
    for (int k = 0; k <= m; ++k) {
      double re = 0, im = 0;
      for (int i = 0; i < n; ++i) {
        const int at = static_cast<int>((static_cast<long>(k) * i) % n);
        re += x[i] * cosine[at];
        im -= x[i] * sine[at];
      }
      if (k == 0) {
        want[0] = 2 * re;
      } else if (k == m) {
        // In the interleaved form the Nyquist bin sits in slot 1, the imaginary slot of pair 0.
        want[1] = 2 * re;
      } else {
        want[2 * k] = 2 * re;
        want[2 * k + 1] = 2 * im;
      }
    }
    double peak = 0, error = 0;
    for (int i = 0; i < n; ++i) {
      peak = std::max(peak, std::fabs(want[i]));
      error = std::max(error, std::fabs(data[i] - want[i]));
    }
    EXPECT_LE(error, 1e-6 * peak) << "forward, n = " << n;

    // Inverse: a random packed spectrum -> the sum over its full symmetric
    // spectrum.
    std::vector<float> spectrum(n);
    for (float& v : spectrum) v = dist(rng);
    data = spectrum;
    ASSERT_TRUE(fft.inverse(data.data(), log2n));
    peak = error = 0;
    for (int t = 0; t < n; ++t) {
      // Reference inverse: DC plus Nyquist times (-1)^t, plus twice the real part of bin k times
      // e^(2πikt/n) for k from 1 to m - 1, which is the sum over the conjugate-symmetric full
      // spectrum; for n = 4 this is s0 ± s1 + 2(s2·cos(πt/2) - s3·sin(πt/2)).
      double sum = spectrum[0] + spectrum[1] * ((t & 1) ? -1.0 : 1.0);
      for (int k = 1; k < m; ++k) {
        const int at = static_cast<int>((static_cast<long>(k) * t) % n);
        sum += 2 * (spectrum[2 * k] * cosine[at] - spectrum[2 * k + 1] * sine[at]);
      }
      peak = std::max(peak, std::fabs(sum));
      error = std::max(error, std::fabs(data[t] - sum));
    }
    EXPECT_LE(error, 1e-6 * peak) << "inverse, n = " << n;
  }
}

// The split entry points compute exactly what the interleaved ones do.
TEST(RealFFT, SplitAndInterleavedFormsAgreeBitForBit) {
  RealFFT fft(12);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int log2n : {2, 4, 5, 9, 12}) {
    const int n = 1 << log2n;
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    Split s(x);
    std::vector<float> data = x, back(n);
    ASSERT_TRUE(fft.forward(s.re.data(), s.im.data(), log2n));
    ASSERT_TRUE(fft.forward(data.data(), log2n));
    RealFFT::fromSplit(s.re.data(), s.im.data(), back.data(), n / 2);
    // EXPECT_EQ on float vectors demands exact equality of every element, not closeness.
    EXPECT_EQ(back, data) << n;
    ASSERT_TRUE(fft.inverse(s.re.data(), s.im.data(), log2n));
    ASSERT_TRUE(fft.inverse(data.data(), log2n));
    RealFFT::fromSplit(s.re.data(), s.im.data(), back.data(), n / 2);
    EXPECT_EQ(back, data) << n;
  }
}

// The portable build, which runs on a processor without AVX2, gives what
// the build this processor runs gives, bit for bit, in both directions.
TEST(RealFFT, PortableBuildMatchesTheChosenBuildBitForBit) {
  RealFFT chosen(13);
  // Passing false forces the portable path; the default instance uses AVX2 exactly when the
  // processor has it, so on a processor without AVX2 both instances run the same path.
  RealFFT portable(13, false);
  EXPECT_FALSE(portable.usesAvx2());
  EXPECT_EQ(chosen.usesAvx2(), RealFFT::processorHasAvx2());
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int log2n = RealFFT::kMinLog2n; log2n <= 13; ++log2n) {
    const int n = 1 << log2n;
    std::vector<float> x(n);
    for (float& v : x) v = dist(rng);
    std::vector<float> a = x, b = x;
    ASSERT_TRUE(chosen.forward(a.data(), log2n));
    ASSERT_TRUE(portable.forward(b.data(), log2n));
    EXPECT_EQ(a, b) << "forward, n = " << n;
    a = x;
    b = x;
    ASSERT_TRUE(chosen.inverse(a.data(), log2n));
    ASSERT_TRUE(portable.inverse(b.data(), log2n));
    EXPECT_EQ(a, b) << "inverse, n = " << n;
  }
}

TEST(RealFFT, RefusesSizesOutsideItsRange) {
  RealFFT fft(11);
  std::vector<float> re(4096, 1.0f), im(4096, 1.0f);
  // 12 is above this instance's 11, and 1 and -3 are refused as too small; re[0] and im[0] staying
  // 1 shows that a refused call leaves the data untouched.
  EXPECT_FALSE(fft.forward(re.data(), im.data(), 12));
  EXPECT_FALSE(fft.inverse(re.data(), im.data(), 1));
  EXPECT_FALSE(fft.forward(re.data(), im.data(), -3));
  EXPECT_EQ(re[0], 1.0f);
  EXPECT_EQ(im[0], 1.0f);
  // An instance built with 0 is invalid and refuses the split and interleaved forms alike.
  RealFFT none(0);
  EXPECT_FALSE(none.isValid());
  EXPECT_FALSE(none.forward(re.data(), im.data(), 4));
  EXPECT_FALSE(none.forward(re.data(), 4));
  EXPECT_FALSE(fft.inverse(re.data(), 12));
  EXPECT_EQ(re[0], 1.0f);
}
