#pragma once

#include "engine/effects/ChainEffect.h"

// "COMB": passes sound through unchanged until its processing is built.
class CombEffect : public ChainEffect {
 public:
  CombEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
