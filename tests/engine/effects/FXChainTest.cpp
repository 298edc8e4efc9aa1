/*
 * Checks that a chain built from one AudioSettings holds sixteen effects in a fixed order. Each
 * effect must carry its slot index and point at those settings and their preset. Every effect must
 * also accept an empty block without growing it.
 */
#include "engine/effects/FXChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AudioSettings.h"

TEST(FXChain, SixteenEffectsInTheirFixedNumbering) {
  AudioSettings settings;
  FXChain chain(settings);
  const std::vector<std::string> names = {
      "CRUSH",  "PITCH", "COMB",        "RING",    "REVERB",      "STUTTER", "GATE",  "FILTER",
      "CUTTER", "REVERSE", "DUB",       "TEMPO DELAY", "TALKBOX", "VIBROFLANGE", "DIRTY",
      "COMPRESSOR"};
  ASSERT_EQ(chain.effects.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    ChainEffect& effect = *chain.effects[static_cast<size_t>(i)];
    // Only slots 1, 7 and 13 (PITCH, FILTER, VIBROFLANGE) are bipolar; their rest value is the
    // middle, 0.5, and all others rest at 0.
    const bool bipolar = i == 1 || i == 7 || i == 13;
    EXPECT_EQ(effect.getName(), names[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(effect.isBipolar(), bipolar) << i;
    EXPECT_EQ(effect.restValue(), bipolar ? 0.5f : 0.0f) << i;
    // The rest value is what a default scene holds for that effect.
    EXPECT_EQ(effect.restValue(), TFXScene().values[i]) << i;
    EXPECT_EQ(effect.index, i);
    // Pointer equality: every effect shares the chain's own settings object, not a copy.
    EXPECT_EQ(effect.settings, &settings);
    EXPECT_EQ(effect.preset, &settings.preset);
  }
}

TEST(FXChain, EveryEffectAcceptsAnEmptyBlock) {
  AudioSettings settings;
  FXChain chain(settings);
  for (auto& effect : chain.effects) {
    FloatBuffer empty;
    // A tick comes first, so processing the empty block runs with the effect already on the grid.
    effect->tick(0, 0, true);
    effect->process(empty);
    EXPECT_TRUE(empty.empty()) << effect->getName();
  }
}
