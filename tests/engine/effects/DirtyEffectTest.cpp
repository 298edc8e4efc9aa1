#include "engine/effects/DirtyEffect.h"

#include <gtest/gtest.h>

#include "support/AudioMeasure.h"
#include "tests/engine/EffectTestUtil.h"

using namespace audiomeasure;
using namespace effecttest;

namespace {

struct DriveCase {
  float amount;
  double drive;  // 9 a^4 + 1
};

class DirtyEffectDrive : public ::testing::TestWithParam<DriveCase> {};

}  // namespace

// Settled, every input level comes out as 0.8 x saturate(drive x input). The
// single-precision glide of the amount settles up to about 100 units in the
// last place short of it, hence the tolerance.
TEST_P(DirtyEffectDrive, DrivesIntoTheSaturator) {
  const DriveCase c = GetParam();
  const float levels[] = {0.01f, 0.05f, 0.08f, 0.2f, -0.03f, -0.06f, -0.1f, 0.9f};
  Rig<DirtyEffect> rig(kDirty, c.amount);
  rig.run(silence(6000));  // mix and drive settle
  for (float x : levels) {
    const Signal out = rig.run(constant(x, 10));
    EXPECT_NEAR(out.back(), 0.8 * saturated(c.drive * x), 2e-5) << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Amounts, DirtyEffectDrive,
                         ::testing::Values(DriveCase{1.0f, 10.0}, DriveCase{0.5f, 1.5625},
                                           DriveCase{0.2f, 1.0144}));

// Worked case: drive 10, 0.05 in, saturate(0.5) = -0.6058 before the 0.8.
TEST(DirtyEffect, WorkedExample) {
  Rig<DirtyEffect> rig(kDirty, 1.0f);
  const Signal out = rig.run(constant(0.05f, 6000));
  EXPECT_NEAR(out.back() / 0.8, -0.6058, 1e-4);
}

TEST(DirtyEffect, SwitchedOffLeavesTheSignalUntouched) {
  Rig<DirtyEffect> rig(kDirty, 0.0f);
  const Signal in = noise(1500);
  EXPECT_TRUE(bitIdentical(rig.run(in), in));
  for (size_t onFrames : {10u, 3000u}) {
    rig.setAmount(1.0f);
    rig.run(noise(onFrames, 0.5f, 2u), 128);
    rig.setAmount(0.0f);
    const Signal out = rig.run(in, 128);
    const size_t fade = std::min<size_t>(onFrames, 1000);
    EXPECT_NE(out[2 * (fade - 3)], in[2 * (fade - 3)]);
    EXPECT_TRUE(bitIdentical(Signal(out.begin() + 2 * fade, out.end()), Signal(in.begin() + 2 * fade, in.end())))
        << onFrames;
  }
}

TEST(DirtyEffect, RealTimeSafe) {
  expectNoAllocation<DirtyEffect>(kDirty, {0.0f, 0.3f, 1.0f});
  expectSurvivesExtremeInput<DirtyEffect>(kDirty, {0.0f, 0.5f, 1.0f});
  expectNoDenormals<DirtyEffect>(kDirty, 1.0f, 20000);
}
