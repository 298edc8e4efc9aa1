#include "engine/effects/BiquadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/AudioMeasure.h"

using namespace audiomeasure;

namespace {
Mono impulseResponse(BiquadFilter& f, size_t n) {
  Mono h(n);
  for (size_t i = 0; i < n; ++i) h[i] = f.process(i == 0 ? 1.0f : 0.0f);
  return h;
}
}  // namespace

// The band-pass that DUB uses with fixed coefficients: 700 Hz, Q 0.86, 48 kHz.
TEST(BiquadFilter, BandPassDesignGivesTheKnownCoefficients) {
  BiquadFilter f;
  f.design(BiquadFilter::Type::BandPass, 700.0, 48000.0, 0.86);
  EXPECT_NEAR(f.nb0, 0.043439869, 1e-8);
  EXPECT_EQ(f.nb1, 0.0f);
  EXPECT_NEAR(f.nb2, -0.043439869, 1e-8);
  EXPECT_NEAR(f.na1, -1.8910108, 1e-7);
  EXPECT_NEAR(f.na2, 0.89897704, 1e-7);
}

// Constant skirt gain: the band-pass peaks at its centre with gain Q; the
// low-pass has unity gain at DC and -3 dB x Q at the corner.
TEST(BiquadFilter, ResponsesPeakWhereDesigned) {
  for (double q : {0.5, 2.0, 8.0}) {
    BiquadFilter bp;
    bp.design(BiquadFilter::Type::BandPass, 1000.0, 48000.0, q);
    const Mono h = impulseResponse(bp, 48000);
    EXPECT_NEAR(responseAt(h, 1000.0, 48000.0), q, q * 1e-3);
    EXPECT_LT(responseAt(h, 800.0, 48000.0), q);
    EXPECT_LT(responseAt(h, 1250.0, 48000.0), q);
  }
  BiquadFilter lp;
  lp.design(BiquadFilter::Type::LowPass, 1000.0, 44100.0, 0.5);
  const Mono h = impulseResponse(lp, 44100);
  EXPECT_NEAR(responseAt(h, 0.0, 44100.0), 1.0, 1e-4);
  EXPECT_NEAR(responseAt(h, 1000.0, 44100.0), 0.5, 1e-3);  // Q at the corner
  EXPECT_LT(responseAt(h, 10000.0, 44100.0), 0.02);
}

// Copying coefficients leaves the state; a design leaves the state too.
TEST(BiquadFilter, CopyAndDesignKeepTheState) {
  BiquadFilter a, b;
  a.design(BiquadFilter::Type::BandPass, 500.0, 48000.0, 8.0);
  b.copyCoefficients(a);
  EXPECT_EQ(b.nb0, a.nb0);
  EXPECT_EQ(b.na2, a.na2);
  a.process(1.0f);
  const float y1 = a.y1;
  a.design(BiquadFilter::Type::BandPass, 600.0, 48000.0, 8.0);
  EXPECT_EQ(a.y1, y1);
  EXPECT_EQ(a.x1, 1.0f);
}

// A non-finite sample does not stay in the filter, and the ring-out never
// reaches denormal numbers. (In single precision a high-Q ring-out can end in a
// tiny limit cycle instead of at 0; it stays far above the denormal range.)
TEST(BiquadFilter, BadInputAndDecayLeaveNoTrace) {
  BiquadFilter f;
  f.design(BiquadFilter::Type::BandPass, 100.0, 48000.0, 8.0);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
    f.process(bad);
    f.process(-bad);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(f.process(0.5f)));
  }
  f.process(1.0f);
  size_t subnormal = 0;
  float last = 1;
  for (int i = 0; i < 400000; ++i) {
    last = f.process(0.0f);
    if (std::fpclassify(last) == FP_SUBNORMAL) ++subnormal;
  }
  EXPECT_EQ(subnormal, 0u);
  EXPECT_LT(std::fabs(last), 1e-15f);
  EXPECT_LT(std::fabs(f.y1), 1e-15f);
}
