/*
 * Lays out one block of floats per channel in a single vector, with both buffer lists pointing
 * into it. For example, 2 channels of 512 frames give 1024 floats, with channel 1 starting at
 * float 512.
 */
#include "platform/audiounit/PcmBuffer.h"

#include <algorithm>

PcmBuffer::PcmBuffer(const AudioFormat& format, std::uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
  const std::uint32_t channels = std::min(format.channelCount(), AudioBufferList::capacity);
  samples_.assign(static_cast<size_t>(channels) * frameCapacity, 0.0f);
  original_.numberBuffers = channels;
  for (std::uint32_t c = 0; c < channels; ++c) {
    AudioBuffer& b = original_.buffers[c];
    b.numberChannels = 1;
    // Bytes, not frames: 4 per float sample, so 512 frames make 2048 bytes.
    b.dataByteSize = frameCapacity * 4;
    b.data = samples_.data() + static_cast<size_t>(c) * frameCapacity;
  }
  mutable_ = original_;
}
