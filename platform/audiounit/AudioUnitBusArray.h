#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/audiounit/AudioUnitBus.h"

enum class AudioUnitBusType { input = 1, output = 2 };

// The input or the output busses of a unit, in bus-number order.
class AudioUnitBusArray {
 public:
  AudioUnitBusArray(AudioUnitBusType type, std::vector<std::shared_ptr<AudioUnitBus>> busses);

  AudioUnitBusType busType() const { return type_; }
  std::size_t count() const { return busses_.size(); }
  // Null for a number outside the array.
  AudioUnitBus* at(std::size_t index) const;

 private:
  AudioUnitBusType type_;
  std::vector<std::shared_ptr<AudioUnitBus>> busses_;
};
