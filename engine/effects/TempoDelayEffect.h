#pragma once

#include "engine/effects/ChainEffect.h"

// "TEMPO DELAY": passes sound through unchanged until its processing is built.
class TempoDelayEffect : public ChainEffect {
 public:
  TempoDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
