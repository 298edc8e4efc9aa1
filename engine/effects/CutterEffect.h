#pragma once

#include "engine/effects/ChainEffect.h"

// "CUTTER": passes sound through unchanged until its processing is built.
class CutterEffect : public ChainEffect {
 public:
  CutterEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
