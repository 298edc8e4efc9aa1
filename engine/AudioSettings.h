#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "engine/TFXPreset.h"

// State shared by the engine, its effects and the editor: the tempo and rate
// of the current block, the gesture callbacks, the output meter, the live
// preset and the XY pad's grid and scene weights.
class AudioSettings {
 public:
  AudioSettings();

  float tempo = 120;         // beats per minute; written by the audio thread every block
  float sampleRate = 44100;  // frames per second; written by the audio thread every block
  // Main thread: a touch on the control of parameter 0..19 begins or ends.
  std::function<void(int paramIndex)> beginGesture;
  std::function<void(int paramIndex)> endGesture;
  // Smoothed output peak: the audio thread stores it at the end of every
  // block, the editor loads it to draw the meter.
  std::atomic<float> outputLevel{0.0f};
  TFXPreset preset;  // the live preset
  // Weight of scenes 0..7 in the XY mix, 8 entries: the audio thread stores
  // each once per computation (atomic stores, see storeShared), the editor
  // loads them to draw the pad's letters.
  std::vector<float> xyWeights;
  // Columns in the low 16 bits, rows in the high 16 bits: 4 by 2 or 2 by 4.
  std::atomic<int> xyGrid{0x20004};

  // Audio thread (or before the audio runs): fills xyWeights for the pad
  // position on the current grid, worked out first and then stored entry by
  // entry, so that a reader never sees a half-made sum.
  void computeXYWeights(float x, float y);

  // The eight weights for a position on a grid, into `weights` (8 floats).
  // Scene c + columns x r sits at the centre of cell (c, r); between centres
  // the shares ease with smootherstep; they always sum to 1. A position that
  // is not a number counts as the centre of the pad, and a grid other than
  // one of at most 8 cells counts as 4 by 2.
  static void weightsFor(int grid, float x, float y, float* weights);
};
