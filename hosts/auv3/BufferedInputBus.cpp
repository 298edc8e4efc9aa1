/*
 * Holds the unit's input bus and the buffer the host's input is pulled into. setup makes a new bus
 * in a given format, allocateBuffers gives it a pull buffer of a fixed frame capacity, and each
 * render call's pullFromHost restores the mutable buffer list before the host writes into it. The
 * host may rewrite that list during a pull, so its pointers and sizes are copied back from the
 * buffer's own list every time.
 */
#include "hosts/auv3/BufferedInputBus.h"

void BufferedInputBus::setup(const AudioFormat& format, std::uint32_t maxChannels) {
  // A new bus may have a different format, so the old buffer is dropped; pullFromHost then answers
  // uninitialized until allocateBuffers runs again.
  maxFrames = 0;
  deallocateBuffers();
  bus = std::make_shared<AudioUnitBus>(format);
  bus->setMaximumChannelCount(maxChannels);
}

void BufferedInputBus::allocateBuffers(std::uint32_t frames) {
  maxFrames = frames;
  pcmBuffer = std::make_unique<PcmBuffer>(bus->format(), frames);
  originalAudioBufferList = pcmBuffer->audioBufferList();
  mutableAudioBufferList = pcmBuffer->mutableAudioBufferList();
}

void BufferedInputBus::deallocateBuffers() {
  pcmBuffer.reset();
  originalAudioBufferList = nullptr;
  mutableAudioBufferList = nullptr;
}

std::int32_t BufferedInputBus::pullFromHost(std::uint32_t* actionFlags,
                                            const AudioTimeStamp* timestamp,
                                            std::uint32_t frameCount, std::int64_t busNumber,
                                            const PullInputBlock& pullInputBlock) {
  if (!pullInputBlock) return AudioUnitStatus::noConnection;
  if (mutableAudioBufferList == nullptr) return AudioUnitStatus::uninitialized;
  // Checked in this order: a missing pull block wins over a missing buffer, which wins over an
  // oversized request.
  if (frameCount > maxFrames) return AudioUnitStatus::tooManyFramesToProcess;
  resetBufferList();
  return pullInputBlock(actionFlags, timestamp, frameCount, busNumber, mutableAudioBufferList);
}

void BufferedInputBus::resetBufferList() {
  if (originalAudioBufferList == nullptr || mutableAudioBufferList == nullptr) return;
  const std::uint32_t count = originalAudioBufferList->numberBuffers;
  mutableAudioBufferList->numberBuffers = count;
  for (std::uint32_t i = 0; i < count; ++i) {
    mutableAudioBufferList->buffers[i].numberChannels =
        originalAudioBufferList->buffers[i].numberChannels;
    mutableAudioBufferList->buffers[i].data = originalAudioBufferList->buffers[i].data;
    // Full capacity in 4-byte float samples rather than the requested frameCount: 1024 frames give
    // 4096 bytes per buffer.
    mutableAudioBufferList->buffers[i].dataByteSize = maxFrames * 4;
  }
}
