#pragma once

#include <cstddef>

// What enters the effects: interleaved stereo, a mono block doubled into
// both channels; samples that are not finite enter as silence and finite
// ones are limited to +-kLimit (36 dB over full scale), so that no input a
// host hands over can overflow the effects to infinity. Audio thread.
class InputLimiter {
 public:
  static constexpr float kLimit = 64.0f;

  // `frames` frames of `channels` (1 or 2) interleaved channels from `in`
  // into `work`, which holds 2 x frames samples.
  static void admit(const float* in, size_t frames, size_t channels, float* work);
};
