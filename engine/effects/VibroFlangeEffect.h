#pragma once

#include "engine/effects/ChainEffect.h"

// "VIBROFLANGE": passes sound through unchanged until its processing is built.
class VibroFlangeEffect : public ChainEffect {
 public:
  VibroFlangeEffect(AudioSettings& settings, int index);

  std::string getName() override;
  bool isBipolar() override;
  void process(FloatBuffer& buffer) override;
};
