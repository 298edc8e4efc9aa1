#pragma once

#include "engine/effects/ChainEffect.h"

// "DUB": passes sound through unchanged until its processing is built.
class DubDelayEffect : public ChainEffect {
 public:
  DubDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
