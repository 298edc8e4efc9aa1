#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "engine/TFXPreset.h"

// State shared by the engine, its effects and the editor.
class AudioSettings {
 public:
  AudioSettings();

  float tempo = 120;         // written by the audio thread every block
  float sampleRate = 44100;  // written by the audio thread every block
  std::function<void(int paramIndex)> beginGesture;
  std::function<void(int paramIndex)> endGesture;
  float outputLevel = 0;
  TFXPreset preset;
  std::vector<float> xyWeights;
  // Columns in the low 16 bits, rows in the high 16 bits.
  std::atomic<int> xyGrid{0x20004};

  void computeXYWeights(float x, float y);
};
