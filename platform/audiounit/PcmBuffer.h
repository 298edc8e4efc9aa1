#pragma once

#include <cstdint>
#include <vector>

#include "platform/audiounit/AudioFormat.h"
#include "platform/audiounit/AudioUnitTypes.h"

// Sample memory in a non-interleaved format: one block of `frameCapacity`
// floats per channel, described by two buffer lists. The read-only list
// always describes the buffer's own memory; the mutable one is handed to
// whoever fills the buffer, who may point it elsewhere.
class PcmBuffer {
 public:
  // Channels beyond AudioBufferList::capacity are not represented.
  PcmBuffer(const AudioFormat& format, std::uint32_t frameCapacity);
  PcmBuffer(const PcmBuffer&) = delete;
  PcmBuffer& operator=(const PcmBuffer&) = delete;

  const AudioFormat& format() const { return format_; }
  std::uint32_t frameCapacity() const { return frameCapacity_; }
  const AudioBufferList* audioBufferList() const { return &original_; }
  AudioBufferList* mutableAudioBufferList() { return &mutable_; }

 private:
  AudioFormat format_;
  std::uint32_t frameCapacity_ = 0;
  std::vector<float> samples_;
  AudioBufferList original_;
  AudioBufferList mutable_;
};
