#pragma once

#include <cmath>

#include "engine/effects/ChainEffect.h"
#include "engine/effects/revmodel.h"

// "REVERB": the amount sets the room size (0.99 x amount) and, through a
// per-block glide, the wet and dry levels. Once the level has decayed after
// the amount returned to 0, the model's memory is cleared once and the
// buffer passes untouched.
class ReverbEffect : public ChainEffect {
 public:
  ReverbEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread; interleaved stereo in place.
  void process(FloatBuffer& buffer) override;
  // The glide and the mute happen on a block's first piece.
  void processPiece(FloatBuffer& buffer, bool blockStart) override;

  revmodel model;
  // Once per block: the glide, the model's settings and the mute.
  void startBlock();
  float mix = 0;  // reverb level, glides 20 % per block toward the amount
  bool muted = false;
  // The wet weight and room amount last given to the model (NaN: none yet).
  float setWet = NAN, setRoom = NAN;
  // Main thread, audio stopped: back to a new effect's state, the model's
  // memory silent.
  void reset() override;

 private:
  // The model's settings at construction, then its run over 32 silent frames.
  void start();
};
