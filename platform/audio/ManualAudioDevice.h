#pragma once

#include <vector>

#include "platform/audio/AudioDevice.h"

// A device with no sound card and no thread: the test hands it each input
// block and takes the output, one pump per block.
class ManualAudioDevice : public AudioDevice {
 public:
  bool open(const Config& config, Cycle cycle) override;
  bool isOpen() const override { return open_; }
  bool start() override;
  void stop() override { running_ = false; }
  void close() override;
  double sampleRate() const override { return config_.sampleRate; }
  std::vector<std::string> outputNames() override { return outputs; }
  std::vector<InputPort> inputPorts() override { return inputs; }

  // One I/O cycle on the calling thread: `in` holds frames x inputChannels
  // samples (null: silence), `out` receives frames x outputChannels. False,
  // with `out` untouched, when the device is not running.
  bool pump(const float* in, float* out, int frames);

  bool isRunning() const { return running_; }
  const Config& config() const { return config_; }

  bool failOpen = false;  // open answers false
  std::vector<std::string> outputs{"Speaker"};
  std::vector<InputPort> inputs{{"Microphone", 1}};
  int opens = 0;

 private:
  Config config_;
  Cycle cycle_;
  std::vector<float> silence_;
  bool open_ = false;
  bool running_ = false;
};
