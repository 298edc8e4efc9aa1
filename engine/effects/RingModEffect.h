#pragma once

#include "engine/effects/ChainEffect.h"

// "RING": passes sound through unchanged until its processing is built.
class RingModEffect : public ChainEffect {
 public:
  RingModEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
