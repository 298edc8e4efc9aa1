#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/effects/ChainEffect.h"

// The sixteen effects in effect-number order. Built once with the engine.
class FXChain {
 public:
  explicit FXChain(AudioSettings& settings);

  // Main thread, while the audio is stopped: touches every effect's memory,
  // its object and what it keeps outside it (ChainEffect::prepare).
  void prepare();
  // Main thread, while the audio is stopped: every effect back to what a new
  // one holds (ChainEffect::reset).
  void reset();

  std::vector<std::shared_ptr<ChainEffect>> effects;

 private:
  template <class Effect>
  void add(AudioSettings& settings, int index);

  // Each effect's object (an effect keeps its smaller buffers inside it).
  struct Extent {
    const void* start;
    size_t bytes;
  };
  std::vector<Extent> extents;
};
