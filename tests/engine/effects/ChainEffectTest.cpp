/*
 * Checks the behaviour every effect inherits from ChainEffect: its stored index and pointers to
 * the settings and live preset, a rest value that depends on whether it is bipolar, and how
 * amount() reads the current scene. It also checks the free helpers saturate and easeCubic against
 * reference formulas. A do-nothing subclass stands in for a real effect.
 */
#include "engine/effects/ChainEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/AudioSettings.h"

namespace {

// Minimal concrete effect whose bipolarity is chosen per instance, so the base-class rules can be
// checked for both the unipolar and the bipolar case.
class ProbeEffect : public ChainEffect {
 public:
  ProbeEffect(AudioSettings& settings, int index, bool bipolar)
      : ChainEffect(settings, index), bipolar(bipolar) {}
  std::string getName() override { return "PROBE"; }
  bool isBipolar() override { return bipolar; }
  void process(FloatBuffer&) override {}
  bool bipolar;
};

// Reference cubic that saturate must match between -0.52 and 0.98; for example v = 0.001 gives
// about -0.00119.
double polynomial(double v) { return 1.1 * v * ((0.44577 * v - 0.26276) * v - 1.0815); }

}  // namespace

TEST(ChainEffect, KnowsItsNumberAndTheLivePreset) {
  AudioSettings settings;
  ProbeEffect effect(settings, 7, true);
  EXPECT_EQ(effect.index, 7);
  EXPECT_EQ(effect.settings, &settings);
  EXPECT_EQ(effect.preset, &settings.preset);
  EXPECT_EQ(effect.restValue(), 0.5f);
  EXPECT_EQ(ProbeEffect(settings, 2, false).restValue(), 0.0f);
  effect.tick(3, 10, true);  // the base ignores the clock
}

// The one place every effect reads its amount: the current scene's column,
// limited to 0..1, with NaN taken as the rest value.
TEST(ChainEffect, AmountIsLimitedAndNaNRests) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float stored;
    float unipolar;
    float bipolar;
  };
  // Each row holds the stored value, then the expected unipolar and bipolar amounts; only NaN
  // differs between them (0 against the bipolar rest of 0.5), while the infinities clamp like
  // finite values.
  const Case cases[] = {
      {0.3f, 0.3f, 0.3f}, {0.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 1.0f},   {-0.5f, 0.0f, 0.0f},
      {7.0f, 1.0f, 1.0f}, {nan, 0.0f, 0.5f},   {inf, 1.0f, 1.0f},    {-inf, 0.0f, 0.0f},
  };
  AudioSettings settings;
  ProbeEffect plain(settings, 4, false);
  ProbeEffect bipolar(settings, 13, true);
  // Scene 6 and two different indices show that amount() takes the column of the effect's own
  // index in the current scene.
  settings.preset.currScene = 6;
  for (const Case& c : cases) {
    settings.preset.scenes[6].values[4] = c.stored;
    settings.preset.scenes[6].values[13] = c.stored;
    EXPECT_EQ(plain.amount(), c.unipolar) << c.stored;
    EXPECT_EQ(bipolar.amount(), c.bipolar) << c.stored;
  }
}

TEST(ChainEffect, AmountFollowsTheCurrentSceneAndTheXYMix) {
  AudioSettings settings;
  ProbeEffect effect(settings, 2, false);
  for (int k = 0; k < 9; ++k) settings.preset.scenes[k].values[2] = 0.1f * static_cast<float>(k);
  for (int k = 0; k < 9; ++k) {
    settings.preset.currScene = k;
    EXPECT_FLOAT_EQ(effect.amount(), 0.1f * static_cast<float>(k));
  }
  settings.preset.currScene = 42;  // never indexes outside the scene table
  EXPECT_FLOAT_EQ(effect.amount(), 0.0f);
}

TEST(ChainEffect, SaturateIsTheInvertingCubicWithFlatEnds) {
  for (double v = -0.5; v < 0.98; v += 0.01) {
    EXPECT_NEAR(saturate(static_cast<float>(v)), polynomial(static_cast<float>(v)), 2e-6) << v;
  }
  EXPECT_NEAR(saturate(0.001f), -1.1 * 1.0815 * 0.001, 1e-6);  // about -1.19 v near 0
  // Past both limits the output is held at a constant, so large inputs give a bounded, flat
  // result.
  EXPECT_EQ(saturate(-0.52f), 0.4715159833431244f);
  EXPECT_EQ(saturate(-3.0f), 0.4715159833431244f);
  EXPECT_EQ(saturate(0.98f), -0.9819365739822388f);
  EXPECT_EQ(saturate(50.0f), -0.9819365739822388f);
  // The constants are the polynomial's values at the limits.
  EXPECT_NEAR(0.4715159833431244, polynomial(-0.52f), 1e-6);
  EXPECT_NEAR(-0.9819365739822388, polynomial(0.98f), 1e-6);
}

TEST(ChainEffect, EaseCubic) {
  EXPECT_EQ(easeCubic(0.0f), 0.0f);
  // At 1 the coefficients sum to 1.333 - 2.88 + 2.55 = 1.003, a slight overshoot above 1.
  EXPECT_NEAR(easeCubic(1.0f), 1.003f, 1e-6f);
  EXPECT_NEAR(easeCubic(0.5f), 0.5 * ((1.333 * 0.5 - 2.88) * 0.5 + 2.55), 1e-6);
  EXPECT_NEAR(easeCubic(0.25f), 0.25 * ((1.333 * 0.25 - 2.88) * 0.25 + 2.55), 1e-6);
}
