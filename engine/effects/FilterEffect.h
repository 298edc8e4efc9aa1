#pragma once

#include "engine/effects/ChainEffect.h"

// "FILTER": passes sound through unchanged until its processing is built.
class FilterEffect : public ChainEffect {
 public:
  FilterEffect(AudioSettings& settings, int index);

  std::string getName() override;
  bool isBipolar() override;
  void process(FloatBuffer& buffer) override;
};
