/*
 * Builds 32-bit float stream formats and their linear-PCM description.
 */
#include "platform/audiounit/AudioFormat.h"

#include <cmath>

AudioFormat AudioFormat::standard(double sampleRate, std::uint32_t channels) {
  AudioFormat format;
  format.sampleRate_ = sampleRate;
  format.channels_ = channels;
  format.interleaved_ = false;
  return format;
}

AudioStreamBasicDescription AudioFormat::streamDescription() const {
  AudioStreamBasicDescription d;
  d.sampleRate = sampleRate_;
  d.formatID = fourCharCode("lpcm");
  d.formatFlags = AudioFormatFlags::isFloat | AudioFormatFlags::isPacked;
  // Each non-interleaved buffer holds one channel, so a frame is 4 bytes; interleaved stereo would
  // be 8.
  const std::uint32_t perFrame = interleaved_ ? 4 * channels_ : 4;
  if (!interleaved_) d.formatFlags |= AudioFormatFlags::isNonInterleaved;
  d.bytesPerPacket = perFrame;
  d.framesPerPacket = 1;
  d.bytesPerFrame = perFrame;
  d.channelsPerFrame = channels_;
  d.bitsPerChannel = 32;
  return d;
}

bool AudioFormat::isValid() const {
  // isfinite rejects infinite and NaN rates; the channel cap keeps one buffer per channel within
  // an AudioBufferList.
  return std::isfinite(sampleRate_) && sampleRate_ > 0 && channels_ >= 1 &&
         channels_ <= AudioBufferList::capacity;
}
