#include "engine/effects/DubDelayEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

// The feedback band-pass with the coefficients of a 700 Hz, Q 0.86
// constant-skirt band-pass at 48 kHz, in double precision.
Mono bandPassed(const Mono& x) {
  const double b0 = 0.043439869, b2 = -0.043439869, a1 = -1.8910108, a2 = 0.89897704;
  Mono y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x[i], y2 = y1, y1 = v;
    y[i] = static_cast<float>(v);
  }
  return y;
}

struct DubCase {
  float amount;
  size_t leftDelay, rightDelay;  // 1000 + 21050 c, c = a on the left and 0.97 a + 0.03 on the right
};

class DubDelayEffectEcho : public ::testing::TestWithParam<DubCase> {};

}  // namespace

// With the delay settled, a loud 700 Hz burst comes out at half level at once
// and then, one delay later, band-passed and saturated at half level; the
// second repeat is inverted again.
TEST_P(DubDelayEffectEcho, FirstEchoIsTheBandPassedSaturatedBurst) {
  const DubCase c = GetParam();
  Rig<DubDelayEffect> rig(kDub, c.amount, 44100.0f);  // counted in samples at any rate
  const size_t start = 80000;  // the delay glides up from 0 with 0.99975 per frame
  const size_t burst = 300;
  Mono b(burst);
  for (size_t i = 0; i < burst; ++i)
    b[i] = static_cast<float>(1.5 * std::sin(2.0 * std::numbers::pi * 700.0 * i / 48000.0));
  Signal in = silence(start);
  append(in, stereo(b));
  append(in, silence(2 * c.rightDelay + 100));
  const Signal out = rig.run(in);

  Mono fed(burst);
  for (size_t i = 0; i < burst; ++i) fed[i] = static_cast<float>(saturated(bandPassed(b)[i]));
  EXPECT_LT(*std::min_element(fed.begin(), fed.end()), -0.9);  // the burst drives the saturator

  for (int ch = 0; ch < 2; ++ch) {
    const size_t delay = ch == 0 ? c.leftDelay : c.rightDelay;
    const Mono y = channel(out, ch, start);
    for (size_t i = 0; i < burst; ++i) ASSERT_NEAR(y[i], 0.5 * b[i], 1e-6) << i;
    EXPECT_LT(rms(y, burst, delay - burst - 1), 1e-6);
    double maxError = 0;
    for (size_t i = 0; i < burst; ++i) maxError = std::max(maxError, std::fabs(y[delay + i] - 0.5 * fed[i]));
    EXPECT_LT(maxError, 2e-3) << "channel " << ch;
    // Second repeat: fed back at 0.9 through the inverting saturator.
    double dot = 0;
    for (size_t i = 0; i < burst; ++i) dot += static_cast<double>(y[delay + i]) * y[2 * delay + i];
    EXPECT_LT(dot, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Amounts, DubDelayEffectEcho,
                         ::testing::Values(DubCase{1.0f, 22050, 22050}, DubCase{0.5f, 11525, 11840}));

// Switched off, the wet level falls to 0 in 50 frames; then the signal is
// untouched and the buffers are empty: switching on again repeats nothing old.
TEST(DubDelayEffect, FadesOutInFiftyFramesAndForgets) {
  Rig<DubDelayEffect> rig(kDub, 0.0f);
  const Signal in = noise(3000);
  const Signal startUp = rig.run(in);  // starts with a wet level of 0.5 that fades in 50 frames
  EXPECT_TRUE(bitIdentical(Signal(startUp.begin() + 100, startUp.end()), Signal(in.begin() + 100, in.end())));

  rig.setAmount(0.1f);  // delay 3105 samples
  rig.run(noise(20000, 0.5f, 11u));
  rig.setAmount(0.0f);
  const Signal out = rig.run(in);
  EXPECT_NE(out[2 * 48], in[2 * 48]);
  EXPECT_TRUE(bitIdentical(Signal(out.begin() + 2 * 49, out.end()), Signal(in.begin() + 2 * 49, in.end())));

  rig.setAmount(0.1f);
  const Signal again = rig.run(silence(10000));
  EXPECT_EQ(*std::max_element(again.begin(), again.end()), 0.0f);
  EXPECT_EQ(*std::min_element(again.begin(), again.end()), 0.0f);
}

TEST(DubDelayEffect, RealTimeSafe) {
  expectNoAllocation<DubDelayEffect>(kDub, {0.0f, 0.3f, 1.0f});
  expectSurvivesExtremeInput<DubDelayEffect>(kDub, {0.0f, 0.001f, 0.5f, 1.0f});
  // Delay about 1020 samples: the repeats fade through the band-pass and the
  // saturator, far below hearing, without ever turning denormal.
  const Signal out = expectNoDenormals<DubDelayEffect>(kDub, 0.001f, 1100000);
  EXPECT_LT(std::fabs(out.back()), 1e-15f);
}

// Settled shortcuts and careful passes never depend on where a block begins.
TEST(DubDelayEffect, OutputDoesNotDependOnTheBlockSize) {
  expectSameBitsForEveryBlockSize<DubDelayEffect>(kDub, {1.0f, 0.001f, 0.001f, 0.001f, 0.5f, 0.0f});
}

namespace {

// How long DUB plays before it fades out and clears its lines: the lines
// then hold a span written since their last clear, which may wrap past the
// lines' start or cover all of them.
struct DubClearCase {
  const char* name;
  std::vector<size_t> sessions;  // frames on at amount 0.7, each followed by a fade-out
};

class DubDelayEffectClear : public ::testing::TestWithParam<DubClearCase> {};

}  // namespace

// Whatever was written before the lines were cleared, switching on again
// over silence gives exact silence for more than a whole lap of the lines
// (the read position passes every sample once).
TEST_P(DubDelayEffectClear, ClearedLinesHoldNothingOld) {
  Rig<DubDelayEffect> rig(kDub, 0.0f);
  rig.run(noise(64), 64);  // the start-up fade writes its 50 frames, then clears
  unsigned seed = 3;
  for (size_t frames : GetParam().sessions) {
    rig.setAmount(0.7f);
    rig.run(noise(frames, 0.5f, ++seed), 64);
    rig.setAmount(0.0f);
    rig.run(noise(64, 0.5f, ++seed), 64);  // fades out in 50 frames and clears
  }
  rig.setAmount(1.0f);
  const Signal out = rig.run(silence(46000), 64);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, DubDelayEffectClear,
    ::testing::Values(DubClearCase{"StartUpOnly", {}}, DubClearCase{"Short", {3000}},
                      // The second span runs from about 30,100 past the end (44,100) to about 16,000.
                      DubClearCase{"WrapsPastTheStart", {30000, 30000}},
                      DubClearCase{"WholeLine", {50000}},
                      DubClearCase{"WholeLineThenShort", {50000, 2000}}),
    [](const ::testing::TestParamInfo<DubClearCase>& info) { return std::string(info.param.name); });
