#pragma once

#include "engine/effects/ChainEffect.h"

// "PITCH": passes sound through unchanged until its processing is built.
class PitchEffect : public ChainEffect {
 public:
  PitchEffect(AudioSettings& settings, int index);

  std::string getName() override;
  bool isBipolar() override;
  void process(FloatBuffer& buffer) override;
};
