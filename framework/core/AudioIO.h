#pragma once

// The audio client interface: what a device audio system delivers blocks to
// (see _AudioSystem::bindToApp). Both calls run on the device's audio thread
// and must not allocate, lock, log or block. Samples are interleaved floats;
// a block holds frames x channels samples.
class AudioIO {
 public:
  // An input block captured by the device.
  virtual void audioIn(float* data, int frames, int channels) {
    (void)data;
    (void)frames;
    (void)channels;
  }
  // Fill an output block to be played.
  virtual void audioOut(float* data, int frames, int channels) {
    (void)data;
    (void)frames;
    (void)channels;
  }

 protected:
  // Not deleted through this interface: its owners hold the concrete class.
  ~AudioIO() = default;
};
