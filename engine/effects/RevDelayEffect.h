#pragma once

#include "engine/effects/ChainEffect.h"

// "REVERSE": passes sound through unchanged until its processing is built.
class RevDelayEffect : public ChainEffect {
 public:
  RevDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
