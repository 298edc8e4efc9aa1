#pragma once

#include "engine/effects/comb.h"

// A Schroeder all-pass section over storage owned by the reverb model.
class allpass {
 public:
  allpass();

  void setbuffer(float* storage, int size);
  // Zeroes the storage.
  void mute();
  void setfeedback(float f);

  inline float process(float input) {
    const float bufout = undenormalise(buffer[bufidx]);
    buffer[bufidx] = input + bufout * feedback;
    if (++bufidx >= bufsize) bufidx = 0;
    return bufout - input;
  }

 private:
  // The model runs its all-passes a block at a time.
  friend class revmodel;

  float feedback = 0;
  float* buffer = nullptr;
  int bufsize = 0;
  int bufidx = 0;
};
