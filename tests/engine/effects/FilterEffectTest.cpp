#include "engine/effects/FilterEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// The channel low-pass as a difference equation: with k = 2 - 2 cos w and
// d = 1 - sqrt(2 (1 - cos w)) / Q the position follows
// p[n] = (1 + d - k) p[n-1] - d p[n-2] + k x[n], so
// H(z) = k / (1 - (1 + d - k) z^-1 + d z^-2), with w = 2 pi cutoff / 48000.
std::complex<double> referenceLowPass(double freq, double cutoff, double q) {
  const double c = std::cos(2.0 * std::numbers::pi * cutoff / 48000.0);
  const double k = 2.0 - 2.0 * c;
  const double d = 1.0 - std::sqrt(2.0) * std::sqrt(1.0 - c) / q;
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freq / 48000.0);
  return k / (1.0 - (1.0 + d - k) * z1 + d * z1 * z1);
}

struct FilterCase {
  float amount;
  bool lowPass;
  double cutoff;  // Hz, named at 48 kHz
  double q;
};

class FilterEffectResponse : public ::testing::TestWithParam<FilterCase> {};

}  // namespace

// Impulse response once the fade-in is over, against the closed form: the
// low-pass below the centre, the high-pass (input minus low-pass) above it,
// with the resonance peak where cutoff and Q put it.
TEST_P(FilterEffectResponse, MatchesTheResonantFilterOfItsCutoff) {
  const FilterCase c = GetParam();
  Rig<FilterEffect> rig(kFilter, c.amount, 44100.0f);  // the filter ignores the host rate
  Signal in = silence(1500);
  append(in, impulse(16384));
  const Mono h = channel(rig.run(in), 0, 1500);

  auto reference = [&](double f) {
    const auto lp = referenceLowPass(f, c.cutoff, c.q);
    return std::abs(c.lowPass ? lp : 1.0 - lp);
  };
  for (double f : {30.0, 100.0, 300.0, 700.0, 1000.0, 2000.0, 3000.0, 6000.0, 12000.0, 20000.0}) {
    const double expected = reference(f);
    if (expected < 1e-3) continue;
    EXPECT_NEAR(responseAt(h, f, 48000.0) / expected, 1.0, 0.01) << f << " Hz";
  }

  // The resonance peak of the low-pass part.
  double peakF = 0, peak = 0;
  for (double f = 20.0; f < 16000.0; f += 1.0) {
    const double v = std::abs(referenceLowPass(f, c.cutoff, c.q));
    if (v > peak) peak = v, peakF = f;
  }
  if (c.lowPass) {
    double measuredF = 0, measured = 0;
    for (double f = peakF * 0.9; f < peakF * 1.1; f += 1.0) {
      const double v = responseAt(h, f, 48000.0);
      if (v > measured) measured = v, measuredF = f;
    }
    EXPECT_NEAR(measuredF, peakF, peakF * 0.005);
    EXPECT_NEAR(measured, peak, peak * 0.01);
    // A resonant peak above unity close to (and below) the named cutoff.
    EXPECT_GT(peak, 1.0);
    EXPECT_GT(peakF, c.cutoff * 0.6);
    EXPECT_LT(peakF, c.cutoff);
  }
}

// Cutoff and Q from the amount: below the centre 200 + 7800 (4 a^2) Hz, above
// it 50 + 1950 (2a - 1) Hz; Q = 1 + 2 (|a - 0.5| - 0.1) / 0.4, at least 1.
INSTANTIATE_TEST_SUITE_P(Amounts, FilterEffectResponse,
                         ::testing::Values(FilterCase{0.0f, true, 200.0, 3.0},
                                           FilterCase{0.1f, true, 512.0, 2.5},
                                           FilterCase{0.25f, true, 2150.0, 1.75},
                                           FilterCase{0.4f, true, 5192.0, 1.0},
                                           FilterCase{0.75f, false, 1025.0, 1.75},
                                           FilterCase{1.0f, false, 2000.0, 3.0}));

// Both channels are filtered alike.
TEST(FilterEffect, FiltersBothChannels) {
  Rig<FilterEffect> rig(kFilter, 0.1f);
  Signal in = silence(1500);
  append(in, impulse(4096));
  const Signal out = rig.run(in);
  EXPECT_TRUE(bitIdentical(stereo(channel(out, 0)), out));
  EXPECT_LT(responseAt(channel(out, 1, 1500), 5000.0, 48000.0), 0.02);
}

// Within 0.04 of the centre the filter is neutral: from construction, and
// again once it has faded out after use.
TEST(FilterEffect, CentreLeavesTheSignalBitExact) {
  const Signal music = noise(4000);
  for (float centre : {0.5f, 0.465f, 0.535f}) {
    Rig<FilterEffect> rig(kFilter, centre);
    EXPECT_TRUE(bitIdentical(rig.run(music), music)) << centre;
    for (float used : {0.0f, 0.3f, 0.9f}) {
      rig.setAmount(used);
      EXPECT_FALSE(bitIdentical(rig.run(music), music));
      rig.setAmount(centre);
      rig.run(noise(1100, 0.5f, 3u), 100);  // fades out over 1000 frames
      EXPECT_TRUE(bitIdentical(rig.run(music, 64), music)) << centre << " after " << used;
    }
  }
}

// Switched on far from the centre the filter starts at its target at once: the
// response of the first block after the fade-in is already the settled one.
TEST(FilterEffect, SwitchingOnJumpsToTheAmount) {
  Rig<FilterEffect> jumped(kFilter, 0.9f);
  Rig<FilterEffect> settled(kFilter, 0.9f);
  settled.run(silence(20000));
  Signal in = silence(1200);
  append(in, impulse(4096));
  const Mono a = channel(jumped.run(in), 0, 1200);
  const Mono b = channel(settled.run(in), 0, 1200);
  for (double f : {200.0, 1000.0, 1610.0, 5000.0})
    EXPECT_NEAR(responseAt(a, f, 48000.0), responseAt(b, f, 48000.0), 1e-4) << f;
}

TEST(FilterEffect, RealTimeSafe) {
  expectNoAllocation<FilterEffect>(kFilter, {0.5f, 0.0f, 1.0f, 0.2f});
  expectSurvivesExtremeInput<FilterEffect>(kFilter, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
  for (float a : {0.0f, 0.3f, 1.0f}) {
    const Signal out = expectNoDenormals<FilterEffect>(kFilter, a, 60000);
    EXPECT_EQ(out.back(), 0.0f) << a;
  }
}
