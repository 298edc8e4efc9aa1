#pragma once

#include <cstdint>
#include <memory>

#include "platform/audiounit/AudioUnitBus.h"
#include "platform/audiounit/AudioUnitTypes.h"
#include "platform/audiounit/PcmBuffer.h"

// The unit's input bus with the buffer the host's input is pulled into.
struct BufferedInputBus {
  std::shared_ptr<AudioUnitBus> bus;
  std::uint32_t maxFrames = 0;  // frame capacity of pcmBuffer
  std::unique_ptr<PcmBuffer> pcmBuffer;
  const AudioBufferList* originalAudioBufferList = nullptr;  // the buffer's own memory
  AudioBufferList* mutableAudioBufferList = nullptr;         // handed to the host's pull

  // Main thread: a new bus in `format` accepting up to `maxChannels`; no buffer yet.
  void setup(const AudioFormat& format, std::uint32_t maxChannels);
  // Main thread: a pull buffer of `frames` frames in the bus's current format.
  void allocateBuffers(std::uint32_t frames);
  void deallocateBuffers();

  // Render thread. The host's pull into the mutable list, reset first. No
  // pull block: noConnection; no buffer: uninitialized; more frames than the
  // buffer holds: tooManyFramesToProcess. Otherwise the pull's status.
  std::int32_t pullFromHost(std::uint32_t* actionFlags, const AudioTimeStamp* timestamp,
                            std::uint32_t frameCount, std::int64_t busNumber,
                            const PullInputBlock& pullInputBlock);
  // The mutable list describes the buffer's own memory again, full capacity.
  void resetBufferList();
};
