/*
 * Holds the single session's settings, range-checks each change, and makes the SDL device lazily
 * on first use.
 */
#include "platform/audio/AudioSession.h"

#include <cmath>
#include <utility>

#include "platform/audio/SdlAudioDevice.h"

AudioSession& AudioSession::shared() {
  static AudioSession session;
  return session;
}

std::string AudioSession::setCategory(Category category, unsigned options) {
  // Any bit besides the two options is refused, and the old category stays: 0x9 passes, 0x2 fails.
  if ((options & ~(optionMixWithOthers | optionDefaultToSpeaker)) != 0) return "unsupported category options";
  category_ = category;
  options_ = options;
  return {};
}

std::string AudioSession::setActive(bool active) {
  active_ = active;
  return {};
}

std::string AudioSession::setPreferredSampleRate(double rate) {
  // NaN and infinity are refused; 0 is allowed and means the device's own rate.
  if (!std::isfinite(rate) || (rate != 0 && (rate < 8000 || rate > 192000))) return "unsupported sample rate";
  preferredRate_ = rate;
  return {};
}

std::string AudioSession::setPreferredIOBufferDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return "unsupported buffer duration";
  // The block length is fixed from the rate in force now and is not recomputed if the rate changes
  // later. For example, 0.005 s at 48000 Hz gives 240 frames, and 0.0001 s gives 5, which is
  // raised to 32.
  const double frames = std::round(seconds * sampleRate());
  frames_ = frames < 32 ? 32 : frames > 4096 ? 4096 : static_cast<int>(frames);
  return {};
}

std::vector<std::string> AudioSession::outputDataSources() { return device()->outputNames(); }

std::vector<AudioSession::PortDescription> AudioSession::availableInputs() {
  std::vector<PortDescription> ports;
  for (const AudioDevice::InputPort& in : device()->inputPorts()) {
    PortDescription port;
    port.portName = in.name;
    for (int c = 0; c < in.channels; ++c)
      port.channels.push_back({in.name + " " + std::to_string(c + 1), static_cast<unsigned long>(c + 1), 0u});
    ports.push_back(std::move(port));
  }
  return ports;
}

void AudioSession::setDevice(std::shared_ptr<AudioDevice> device) { device_ = std::move(device); }

std::shared_ptr<AudioDevice> AudioSession::device() {
  // After reset() drops the device, the next call makes a fresh SDL one.
  if (!device_) device_ = std::make_shared<SdlAudioDevice>();
  return device_;
}

void AudioSession::reset() {
  category_ = Category::Playback;
  options_ = 0;
  active_ = false;
  preferredRate_ = 0;
  frames_ = 256;
  device_.reset();
}
