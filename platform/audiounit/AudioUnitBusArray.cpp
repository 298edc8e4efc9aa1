/*
 * Holds a unit's busses by shared ownership and lends out raw pointers by bus number.
 */
#include "platform/audiounit/AudioUnitBusArray.h"

AudioUnitBusArray::AudioUnitBusArray(AudioUnitBusType type,
                                     std::vector<std::shared_ptr<AudioUnitBus>> busses)
    : type_(type), busses_(std::move(busses)) {}

AudioUnitBus* AudioUnitBusArray::at(std::size_t index) const {
  return index < busses_.size() ? busses_[index].get() : nullptr;
}
