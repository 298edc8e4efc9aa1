#pragma once

#include "engine/effects/ChainEffect.h"

// "REVERB": passes sound through unchanged until its processing is built.
class ReverbEffect : public ChainEffect {
 public:
  ReverbEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
