#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/AudioDevice.h"

class DuplexBridge;

// The sound card through SDL2: a playback device and, with input channels, a
// capture device, each with its own SDL audio thread, joined by a
// DuplexBridge so one cycle sees the input and then fills the output.
// Without a capture device (none, or it cannot open) the input is silent.
// SDL_AUDIODRIVER chooses the driver (dummy or disk in tests).
class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice();
  ~SdlAudioDevice() override;

  bool open(const Config& config, Cycle cycle) override;
  bool isOpen() const override { return playback_ != 0; }
  bool start() override;
  void stop() override;
  void close() override;
  double sampleRate() const override { return config_.sampleRate; }
  std::vector<std::string> outputNames() override;
  std::vector<InputPort> inputPorts() override;

  bool hasCapture() const { return capture_ != 0; }

 private:
  static void playbackCallback(void* self, std::uint8_t* stream, int bytes);
  static void captureCallback(void* self, std::uint8_t* stream, int bytes);
  bool initAudio();

  Config config_;
  std::unique_ptr<DuplexBridge> bridge_;
  std::uint32_t playback_ = 0;
  std::uint32_t capture_ = 0;
  bool audioInitialised_ = false;
};
