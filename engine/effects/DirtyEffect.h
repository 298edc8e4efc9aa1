#pragma once

#include <cstddef>

#include "engine/effects/ChainEffect.h"

// "DIRTY": drives the signal into the shared saturator with a drive of 1 to 10
// (9 x amount^4 + 1, smoothed).
class DirtyEffect : public ChainEffect {
 public:
  DirtyEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  // The rest of a block once fully on with the drive settled.
  void steadyRun(float* s, size_t frames);

  float mix = 0;
  float smoothed = 0;
};
