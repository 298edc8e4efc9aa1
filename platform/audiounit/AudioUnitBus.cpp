/*
 * Keeps a bus's format and tells the observers registered for "format" when the host changes it.
 */
#include "platform/audiounit/AudioUnitBus.h"

#include <algorithm>

AudioUnitBus::AudioUnitBus(const AudioFormat& format) : format_(format) {}

bool AudioUnitBus::setFormat(const AudioFormat& format, AudioUnitError* error) {
  // A refused format leaves the old one in place and tells no observer.
  if (!format.isValid() || format.channelCount() > maximumChannelCount_) {
    if (error != nullptr) *error = {AudioUnitStatus::invalidParameter, "format not supported"};
    return false;
  }
  format_ = format;
  // A copy: an observer may add or remove observations while being told.
  const std::vector<Observation> observations = observations_;
  for (const Observation& o : observations)
    if (o.keyPath == "format") o.observer->observeValueForKeyPath("format", this, o.context);
  return true;
}

void AudioUnitBus::addObserver(BusObserver* observer, const std::string& keyPath, void* context) {
  // Duplicates are kept, so an observer added twice is told twice.
  observations_.push_back({observer, keyPath, context});
}

void AudioUnitBus::removeObserver(BusObserver* observer, const std::string& keyPath) {
  // Removes every matching observation, whatever its context.
  std::erase_if(observations_, [&](const Observation& o) {
    return o.observer == observer && o.keyPath == keyPath;
  });
}
