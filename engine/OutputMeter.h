#pragma once

#include <cstddef>

// The output meter: a peak follower that rises by 0.9 % of the distance
// toward a louder sample and falls by 0.03 % toward a quieter one, per
// frame. Audio thread; no state of its own (the level is the caller's).
class OutputMeter {
 public:
  // The level after one frame whose output sample has magnitude a; a sample
  // that is not finite is passed over, so a faulty effect never freezes it.
  static float frame(float level, float a);
  // The level after `frames` frames of x, every `stride`-th sample: the same
  // as frame() over each, but for float rounding (a few units in the last
  // place).
  static float follow(float level, const float* x, size_t frames, size_t stride);
};
