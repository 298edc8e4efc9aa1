#pragma once

#include "engine/effects/ChainEffect.h"

// "CRUSH": sample hold and bit reduction that deepen with the amount (a new
// sample every n + 1 frames, quantised to 16 bits with the n lowest cleared,
// n up to 11); the output gain falls from 1 to 0.6.
class BitcrushEffect : public ChainEffect {
 public:
  BitcrushEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  struct Crusher {
    int holdCounter = 0;
    int bits = 7;
    float held = 0;

    float process(float x);
  };

  Crusher left, right;
  float mix = 0;
};
