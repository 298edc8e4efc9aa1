#pragma once

#include <cstdint>

#include "platform/audiounit/AudioUnitTypes.h"

// A stream format of 32-bit float samples. The standard format, the one every
// bus of an audio unit starts with, is non-interleaved: one buffer per channel.
class AudioFormat {
 public:
  AudioFormat() = default;
  // The standard format: float, non-interleaved.
  static AudioFormat standard(double sampleRate, std::uint32_t channels);

  double sampleRate() const { return sampleRate_; }
  std::uint32_t channelCount() const { return channels_; }
  bool isInterleaved() const { return interleaved_; }
  // The linear-PCM description of this format.
  AudioStreamBasicDescription streamDescription() const;
  // A rate above 0 that is finite, and 1 to AudioBufferList::capacity channels.
  bool isValid() const;

  bool operator==(const AudioFormat& other) const = default;

 private:
  double sampleRate_ = 44100;
  std::uint32_t channels_ = 2;
  bool interleaved_ = false;
};
