#pragma once

#include <functional>
#include <string>
#include <vector>

// A duplex sound device: blocks of interleaved float samples, the captured
// input handed to the cycle together with the output to fill. Opened,
// started, stopped and closed on the main thread; the cycle runs on the
// device's audio thread.
class AudioDevice {
 public:
  struct Config {
    double sampleRate = 48000;
    int frames = 256;          // per block
    int inputChannels = 1;     // 0: no capture
    int outputChannels = 2;
  };
  struct InputPort {
    std::string name;
    int channels = 1;
  };
  // One I/O cycle: `in` holds frames x inputChannels captured samples (silence
  // when there is no capture), `out` takes frames x outputChannels. Audio
  // thread; must not allocate, lock or block.
  using Cycle = std::function<void(const float* in, float* out, int frames)>;

  virtual ~AudioDevice() = default;

  // False (and a system log line) when the device cannot be opened; nothing
  // runs then.
  virtual bool open(const Config& config, Cycle cycle) = 0;
  virtual bool isOpen() const = 0;
  // False when the device is not open or cannot start.
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual void close() = 0;
  // The rate blocks run at once open (the config's rate: the device converts).
  virtual double sampleRate() const = 0;
  virtual std::vector<std::string> outputNames() = 0;
  virtual std::vector<InputPort> inputPorts() = 0;
};
