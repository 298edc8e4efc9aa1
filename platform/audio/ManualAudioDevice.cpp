/*
 * A test device that runs the cycle only when pump() is called, counts opens, and can be told to
 * fail opening.
 */
#include "platform/audio/ManualAudioDevice.h"

#include <algorithm>
#include <utility>

#include "platform/audio/DenormalGuard.h"
#include "platform/foundation/SystemLog.h"

bool ManualAudioDevice::open(const Config& config, Cycle cycle) {
  ++opens;
  if (failOpen || config.outputChannels < 1 || config.frames < 1) {
    SystemLog::write("Cannot open the audio device");
    return false;
  }
  config_ = config;
  cycle_ = std::move(cycle);
  // Zeros for 4096 frames of input stand in for null input in pump(), matching its 4096-frame
  // limit.
  silence_.assign(static_cast<size_t>(std::max(config.inputChannels, 1)) * 4096, 0.0f);
  open_ = true;
  return true;
}

bool ManualAudioDevice::start() {
  // Starting succeeds only on an open device.
  running_ = open_;
  return running_;
}

void ManualAudioDevice::close() {
  running_ = false;
  open_ = false;
  cycle_ = nullptr;
}

bool ManualAudioDevice::pump(const float* in, float* out, int frames) {
  DenormalGuard denormals;
  // Nothing runs unless the device is started and the frame count is between 1 and 4096.
  if (!running_ || !cycle_ || frames < 1 || frames > 4096) return false;
  cycle_(in != nullptr ? in : silence_.data(), out, frames);
  return true;
}
