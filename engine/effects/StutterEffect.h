#pragma once

#include "engine/effects/ChainEffect.h"

// "STUTTER": passes sound through unchanged until its processing is built.
class StutterEffect : public ChainEffect {
 public:
  StutterEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
