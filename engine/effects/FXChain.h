#pragma once

#include <memory>
#include <vector>

#include "engine/effects/ChainEffect.h"

// The sixteen effects in effect-number order. Built once with the engine.
class FXChain {
 public:
  explicit FXChain(AudioSettings& settings);

  std::vector<std::shared_ptr<ChainEffect>> effects;
};
