#pragma once

#include "engine/effects/ChainEffect.h"

// "DIRTY": passes sound through unchanged until its processing is built.
class DirtyEffect : public ChainEffect {
 public:
  DirtyEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
