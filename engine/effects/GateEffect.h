#pragma once

#include "engine/effects/ChainEffect.h"

// "GATE": passes sound through unchanged until its processing is built.
class GateEffect : public ChainEffect {
 public:
  GateEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
