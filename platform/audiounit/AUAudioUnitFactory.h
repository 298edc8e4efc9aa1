#pragma once

#include <memory>

#include "platform/audiounit/AudioUnitTypes.h"

class AudioUnitBase;

// What a host asks of a plug-in's view controller: the audio unit.
class AUAudioUnitFactory {
 public:
  virtual ~AUAudioUnitFactory() = default;
  // Null on failure, with `error` (when given) filled.
  virtual std::shared_ptr<AudioUnitBase> createAudioUnit(const AudioComponentDescription& description,
                                                         AudioUnitError* error) = 0;
};
