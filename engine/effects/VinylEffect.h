#pragma once

#include "engine/effects/ChainEffect.h"

// "COMPRESSOR": passes sound through unchanged until its processing is built.
class VinylEffect : public ChainEffect {
 public:
  VinylEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
