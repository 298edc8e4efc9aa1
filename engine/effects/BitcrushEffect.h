#pragma once

#include "engine/effects/ChainEffect.h"

// "CRUSH": passes sound through unchanged until its processing is built.
class BitcrushEffect : public ChainEffect {
 public:
  BitcrushEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
