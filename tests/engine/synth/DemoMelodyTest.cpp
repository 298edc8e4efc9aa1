#include "engine/synth/DemoMelody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DemoMelodyTable.h"
#include "support/AudioMeasure.h"

using namespace audiomeasure;

namespace {

// The note starting at each step (0 where the previous tone carries on).
std::vector<int> notesByStep(int steps) {
  std::vector<int> out;
  for (int i = 0; static_cast<int>(out.size()) < steps; i = (i + 1) % 37) {
    out.push_back(kDemoMelody[i][0]);
    for (int k = 1; k < kDemoMelody[i][1]; ++k) out.push_back(0);
  }
  out.resize(steps);
  return out;
}

std::vector<float> renderSteps(DemoMelody& melody, int steps) {
  std::vector<float> out;
  out.reserve(static_cast<size_t>(steps) * kDemoStep);
  for (int k = 0; k < steps; ++k) {
    melody.step();
    for (int n = 0; n < kDemoStep; ++n) out.push_back(melody.nextSample());
  }
  return out;
}

double stepRms(const std::vector<float>& x, int step) { return rms(x, static_cast<size_t>(step) * kDemoStep, kDemoStep); }

}  // namespace

TEST(DemoMelody, SilentUntilTheFirstStep) {
  DemoMelody melody;
  for (int n = 0; n < 100; ++n) ASSERT_EQ(melody.nextSample(), 0.0f);
}

TEST(DemoMelody, PlaysEveryTableEntryForItsLengthThenRepeats) {
  const int steps = 66;  // a pass of 64 steps and the start of the next
  const auto notes = notesByStep(steps);
  ASSERT_EQ(notes[64], 48);
  DemoMelody melody;
  const auto x = renderSteps(melody, steps);
  for (int k = 0; k < steps; ++k) {
    if (notes[k] != 0) {
      // A new tone at mtof(note + 20), tuned for 44100 samples per second.
      const double expected = noteHz(notes[k] + 20);
      const double measured =
          peakFrequency(x.data() + static_cast<size_t>(k) * kDemoStep, 4096, 1, Window::SymmetricHann, kDemoRate, 200, 700);
      EXPECT_NEAR(measured, expected, expected * 0.002) << "step " << k << " note " << notes[k];
      // restarted at full level, like the first tone
      EXPECT_NEAR(stepRms(x, k) / stepRms(x, 0), 1.0, 0.05) << "step " << k;
    } else {
      // A held note or a rest: the tone carries on decaying by 0.9997 per
      // sample, 0.9997^8001 = 0.0907 per step, without a restart.
      EXPECT_NEAR(stepRms(x, k) / stepRms(x, k - 1), std::pow(0.9997, kDemoStep), 0.01) << "step " << k;
    }
  }
}

TEST(DemoMelody, ToneHasOddHarmonicsAtHalvingLevels) {
  DemoMelody melody;
  const auto x = renderSteps(melody, 1);
  const double f = noteHz(68);
  const double fundamental = magnitudeAt(windowed(x.data(), 4096, 1, Window::SymmetricHann), f, kDemoRate);
  const double levels[] = {0.5, 0.25, 0.125};
  for (int h = 0; h < 3; ++h) {
    const double m = magnitudeAt(windowed(x.data(), 4096, 1, Window::SymmetricHann), f * (3 + 2 * h), kDemoRate);
    EXPECT_NEAR(m / fundamental, levels[h], 0.02) << "harmonic " << 3 + 2 * h;
  }
  const double even = magnitudeAt(windowed(x.data(), 4096, 1, Window::SymmetricHann), f * 2, kDemoRate);
  EXPECT_LT(even / fundamental, 0.01);
}
