#include "engine/effects/ChainEffect.h"

#include <cmath>

#include "engine/AudioSettings.h"

ChainEffect::ChainEffect(AudioSettings& settings, int index)
    : index(index), preset(&settings.preset), settings(&settings) {}

bool ChainEffect::isBipolar() { return false; }

void ChainEffect::tick(int, int, bool) {}

float ChainEffect::restValue() { return isBipolar() ? 0.5f : 0.0f; }

float ChainEffect::amount() {
  int scene = preset->currScene;
  if (scene < 0 || scene > TFXPreset::kXYScene) scene = 0;
  const float v = preset->scenes[scene].values[index];
  if (std::isnan(v)) return restValue();
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}
