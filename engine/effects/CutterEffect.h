#pragma once

#include <array>

#include "engine/effects/ChainEffect.h"

// "CUTTER" (tempo-synchronised): cuts the sound into 6, 8, 12, 16, 24 or 32
// notes per bar, locked to the bar by every tick. Each cut opens within 0.5 %
// of its length, stays open to 48 %, closes by 55 %; a one-pole glide
// smooths the gain. At amount 0 the gain recovers to 1 by 0.001 per frame.
class CutterEffect : public ChainEffect {
 public:
  CutterEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void tick(int step, int offset, bool playing) override;
  // Audio thread; interleaved stereo in place.
  void process(FloatBuffer& buffer) override;

  std::array<float, 6> cutTable = {6, 8, 12, 16, 24, 32};
  // Position in bars. Kept within one bar: the pattern repeats every bar, and
  // an unbounded count would stop advancing after hours without ticks. Double:
  // a float sum of 1 / bar frames drifts by tens of frames over a step, which
  // would make the pattern depend on where block edges fall.
  double barPhase = 0;
  float gain = 0;
  float cutsPerBar = 32;
  // The last tick not yet reached: its step, and frames from the start of
  // the next block to it (-1: none).
  int tickStep = 0;
  int tickOffset = -1;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  // Frames per bar at the current tempo and rate; 0 when they are unusable.
  float barFrames() const;
};
