#pragma once

#include "engine/effects/ChainEffect.h"

// "TALKBOX": passes sound through unchanged until its processing is built.
class FormantEffect : public ChainEffect {
 public:
  FormantEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void process(FloatBuffer& buffer) override;
};
