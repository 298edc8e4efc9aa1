#pragma once

#include <cmath>
#include <string>

#include "engine/TFXPreset.h"
#include "framework/core/FloatBuffer.h"

class AudioSettings;

// One of the sixteen effects. Processes the interleaved stereo work buffer in
// place on the audio thread.
class ChainEffect {
 public:
  ChainEffect(AudioSettings& settings, int index);
  virtual ~ChainEffect() = default;

  int index = 0;
  TFXPreset* preset = nullptr;
  AudioSettings* settings = nullptr;

  virtual std::string getName() = 0;
  virtual bool isBipolar();
  // Sixteenth-note clock: step 0..15 in the bar, offset in frames into the block.
  virtual void tick(int step, int offset, bool playing);
  // The transport stopped: called before the ticks and the processing of
  // the block that starts where it stopped, whether or not a step falls in
  // that block (a tick carries the stop only where one does). The base does
  // nothing.
  virtual void transportStopped();
  // One block.
  virtual void process(FloatBuffer& buffer) = 0;
  // One piece of a block: the engine cuts a block at the clock's steps and
  // runs the chain over each piece in turn; `blockStart` is true for the
  // first. An effect with a rule that holds once per block (a glide per
  // block, a count of blocks) applies it on the first piece only; by default
  // a piece is processed as a block.
  virtual void processPiece(FloatBuffer& buffer, bool blockStart);
  // Main thread, while the audio is stopped (the host activating the
  // plug-in): touches the memory the effect keeps outside its own object
  // (delay lines, recordings), so that the first blocks after activation
  // cost what later blocks cost. Changes no sample; the base does nothing.
  virtual void prepare();

  // The amount the slider springs back to: 0.5 for bipolar effects, else 0.
  float restValue();
  // This effect's amount in the current scene: the one place every effect
  // reads it, limited to 0..1, with NaN mapped to the rest value. Inline:
  // every effect reads it in every block, also at rest.
  float amount() {
    // The editor stores amounts while this block runs: atomic loads.
    int scene = loadShared(preset->currScene);
    if (scene < 0 || scene > TFXPreset::kXYScene) scene = 0;
    const float v = loadShared(preset->scenes[scene].values[index]);
    if (std::isnan(v)) return restValue();
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
  }
  // Main thread, while the audio is stopped (the host activating the
  // plug-in again): back to what a new effect holds, its lines and
  // recordings silent, its filters, glides and phases as built; the preset
  // it reads is left alone. The base has no history and does nothing.
  virtual void reset();
};

// The shared saturator: an inverting cubic, constant beyond -0.52 and 0.98.
// Inline: it runs per sample.
inline float saturate(float v) {
  // By selection, not by jumps, so that loops over it can vectorise.
  const float p = 1.1f * v * ((0.44577f * v - 0.26276f) * v - 1.0815f);
  const float high = v >= 0.98f ? -0.9819365739822388f : p;
  return v <= -0.52f ? 0.4715159833431244f : high;
}
// t ((1.333 t - 2.88) t + 2.55): 0 at 0, 1.003 at 1.
inline float easeCubic(float t) { return t * ((1.333f * t - 2.88f) * t + 2.55f); }
