#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One scene: a volume and the sixteen effect amounts, by effect number.
struct TFXScene {
  float volume = 0.857f;
  float values[16] = {0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0};
};

// The whole user-visible state; also the preset file and the plug-in state.
class TFXPreset {
 public:
  static constexpr int kNumScenes = 8;
  static constexpr int kXYScene = 8;
  static constexpr int kNumEffects = 16;

  explicit TFXPreset(const std::string& nameOrPath = "");

  std::string name;
  int currScene = 0;  // 0..7 scenes A..H, 8 the XY mix
  bool holding = false;
  float x = 0.5f;
  float y = 0.5f;
  int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  TFXScene scenes[9];
  bool xyDirty = false;

  void serialize(std::vector<std::uint8_t>& out) const;
  // All or nothing: true when the document was accepted.
  bool deserialize(std::vector<std::uint8_t>& bytes);
  // Recomputes scene 8 from the weights when the XY mix is current and dirty.
  void updateXYScene(const std::vector<float>& weights);
};
