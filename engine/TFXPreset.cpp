#include "engine/TFXPreset.h"

TFXPreset::TFXPreset(const std::string& nameOrPath) : name(nameOrPath) {}

void TFXPreset::serialize(std::vector<std::uint8_t>& out) const { out.clear(); }

bool TFXPreset::deserialize(std::vector<std::uint8_t>&) { return false; }

void TFXPreset::updateXYScene(const std::vector<float>& weights) {
  if (currScene != kXYScene || !xyDirty) return;
  xyDirty = false;
  TFXScene& mix = scenes[kXYScene];
  mix.volume = 0;
  for (float& v : mix.values) v = 0;
  for (int k = 0; k < kNumScenes && k < static_cast<int>(weights.size()); ++k) {
    mix.volume += weights[k] * scenes[k].volume;
    for (int i = 0; i < kNumEffects; ++i) mix.values[i] += weights[k] * scenes[k].values[i];
  }
}
