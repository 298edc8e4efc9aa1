#pragma once

#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SampleRing.h"

// Joins a capture stream and a playback stream that run on two threads into
// one I/O cycle per playback block: the capture thread writes its samples
// into a lock-free ring, the playback thread takes one block of input from it
// (silence where the capture fell behind) and runs the cycle with it. The
// input is kept within a few blocks of the output: older samples are
// dropped when the capture runs ahead.
class DuplexBridge {
 public:
  // Blocks of at most `maxFrames` frames per cycle.
  DuplexBridge(int inputChannels, int outputChannels, int maxFrames, AudioDevice::Cycle cycle);

  // Capture thread: interleaved samples, frames x inputChannels.
  void capture(const float* samples, int frames);
  // Playback thread: fills frames x outputChannels samples, running the cycle
  // once per maxFrames or fewer.
  void playback(float* out, int frames);
  // Playback thread: empties the ring (after a restart).
  void reset();

  int inputChannels() const { return in_; }

 private:
  int in_;
  int out_;
  int maxFrames_;
  AudioDevice::Cycle cycle_;
  SampleRing ring_;
  std::vector<float> block_;
};
