/*
 * Drives the sound card through SDL. open checks the format, creates the DuplexBridge and opens a
 * paused playback device plus, with input channels, a capture device; both call back into this
 * object. start resets the bridge and unpauses, stop pauses, and close releases the devices, then
 * the bridge, then the SDL audio subsystem. The two static callbacks run on SDL's audio threads,
 * turn byte counts into frame counts and hand the buffers to the bridge.
 */
#include "platform/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "platform/audio/DuplexBridge.h"
#include "platform/foundation/SystemLog.h"

namespace {
// The upper limit for config.frames, and the block size the bridge is built for.
constexpr int kMaxFrames = 4096;
}

SdlAudioDevice::SdlAudioDevice() = default;

SdlAudioDevice::~SdlAudioDevice() { close(); }

bool SdlAudioDevice::initAudio() {
  // The flag pairs each successful SDL_InitSubSystem with one SDL_QuitSubSystem in close.
  if (audioInitialised_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SystemLog::format("Cannot start audio: %s", SDL_GetError());
    return false;
  }
  audioInitialised_ = true;
  return true;
}

bool SdlAudioDevice::open(const Config& config, Cycle cycle) {
  // Reopening first releases any earlier devices and bridge.
  close();
  if (config.outputChannels < 1 || config.frames < 1 || config.frames > kMaxFrames || !(config.sampleRate > 0)) {
    SystemLog::write("Cannot open the audio device: unusable format");
    return false;
  }
  if (!initAudio()) return false;
  config_ = config;
  // Built before the devices open, since the callbacks reach it through `this`.
  bridge_ = std::make_unique<DuplexBridge>(config.inputChannels, config.outputChannels, kMaxFrames, std::move(cycle));

  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = static_cast<int>(config.sampleRate);
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(config.outputChannels);
  want.samples = static_cast<Uint16>(config.frames);
  want.callback = &SdlAudioDevice::playbackCallback;
  want.userdata = this;
  // No changes are allowed, so SDL converts to the wanted format and channels, and the callbacks
  // can read the stream as floats.
  playback_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (playback_ == 0) {
    SystemLog::format("Cannot open the audio output: %s", SDL_GetError());
    close();
    return false;
  }
  if (config.inputChannels > 0) {
    want.channels = static_cast<Uint8>(config.inputChannels);
    want.callback = &SdlAudioDevice::captureCallback;
    capture_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (capture_ == 0) SystemLog::format("No audio input, it stays silent: %s", SDL_GetError());
  }
  return true;
}

bool SdlAudioDevice::start() {
  if (playback_ == 0) return false;
  // The lock keeps the bridge reset from running alongside a playback callback.
  SDL_LockAudioDevice(playback_);
  bridge_->reset();
  SDL_UnlockAudioDevice(playback_);
  if (capture_ != 0) SDL_PauseAudioDevice(capture_, 0);
  SDL_PauseAudioDevice(playback_, 0);
  return true;
}

void SdlAudioDevice::stop() {
  if (playback_ != 0) SDL_PauseAudioDevice(playback_, 1);
  if (capture_ != 0) SDL_PauseAudioDevice(capture_, 1);
}

void SdlAudioDevice::close() {
  // Closing waits for a running callback to finish.
  if (capture_ != 0) SDL_CloseAudioDevice(capture_);
  if (playback_ != 0) SDL_CloseAudioDevice(playback_);
  capture_ = 0;
  playback_ = 0;
  // Reset only after both devices are closed, so no callback can still reach the bridge.
  bridge_.reset();
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = false;
}

std::vector<std::string> SdlAudioDevice::outputNames() {
  std::vector<std::string> names;
  if (!initAudio()) return names;
  const int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  return names;
}

std::vector<AudioDevice::InputPort> SdlAudioDevice::inputPorts() {
  std::vector<InputPort> ports;
  if (!initAudio()) return ports;
  const int n = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < n; ++i) {
    InputPort port;
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) port.name = name;
    SDL_AudioSpec spec{};
    // Without a readable spec, the port keeps its default channel count.
    if (SDL_GetAudioDeviceSpec(i, 1, &spec) == 0 && spec.channels > 0) port.channels = spec.channels;
    ports.push_back(std::move(port));
  }
  return ports;
}

void SdlAudioDevice::playbackCallback(void* self, std::uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const int channels = device->config_.outputChannels;
  // For example, 4096 bytes of stereo float give 4096 / 4 / 2 = 512 frames.
  const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
  device->bridge_->playback(reinterpret_cast<float*>(stream), frames);
}

void SdlAudioDevice::captureCallback(void* self, std::uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const int channels = device->config_.inputChannels;
  const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
  device->bridge_->capture(reinterpret_cast<const float*>(stream), frames);
}
