/*
 * Maps elements and scopes onto a device configuration, opens the device with a cycle that calls
 * back into the unit, and in each cycle runs the input callback and then the render callback.
 * Setters only work before initialize(). render() works only inside a cycle, while cycleInput_
 * points at the device's captured samples.
 */
#include "platform/audio/IOUnit.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/DenormalGuard.h"

std::unique_ptr<IOUnit> IOUnit::newInstance() {
  return std::unique_ptr<IOUnit>(new IOUnit(AudioSession::shared().device()));
}

IOUnit::IOUnit(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {
  // The single output buffer is made here, so cycle() can fill it in on the audio thread without
  // allocating.
  outputList_.buffers.resize(1);
}

IOUnit::~IOUnit() { uninitialize(); }

IOUnit::Status IOUnit::enableIO(Scope scope, int element, bool on) {
  if (initialized_) return errInitialized;
  // Only element 0 output and element 1 input can be switched. Other scopes on those elements are
  // scope errors, and any other element is an element error.
  if (element == 0 && scope == Scope::Output) {
    outputEnabled_ = on;
  } else if (element == 1 && scope == Scope::Input) {
    inputEnabled_ = on;
  } else if (element == 0 || element == 1) {
    return errInvalidScope;
  } else {
    return errInvalidElement;
  }
  return noErr;
}

IOUnit::Status IOUnit::setStreamFormat(Scope scope, int element, StreamFormat format) {
  if (initialized_) return errInitialized;
  // Channels run from 1 to 8. The negated comparison also refuses a NaN rate, while 0 is allowed
  // and means the session's rate.
  if (format.channels < 1 || format.channels > 8 || !(format.sampleRate >= 0)) return errFormatNotSupported;
  if (element == 0 && scope == Scope::Input) {
    outputFormat_ = format;
  } else if (element == 1 && scope == Scope::Output) {
    inputFormat_ = format;
  } else if (element == 0 || element == 1) {
    return errInvalidScope;
  } else {
    return errInvalidElement;
  }
  return noErr;
}

IOUnit::Status IOUnit::setRenderCallback(RenderCallback callback, void* refCon) {
  if (initialized_) return errInitialized;
  renderCallback_ = callback;
  renderRefCon_ = refCon;
  return noErr;
}

IOUnit::Status IOUnit::setInputCallback(RenderCallback callback, void* refCon) {
  if (initialized_) return errInitialized;
  inputCallback_ = callback;
  inputRefCon_ = refCon;
  return noErr;
}

IOUnit::Status IOUnit::initialize() {
  if (initialized_) return noErr;
  // Output must be enabled and have a format. Input needs a format only when it is enabled.
  if (!outputEnabled_ || outputFormat_.channels < 1) return errFormatNotSupported;
  if (inputEnabled_ && inputFormat_.channels < 1) return errFormatNotSupported;
  AudioSession& session = AudioSession::shared();
  AudioDevice::Config config;
  config.sampleRate = outputFormat_.sampleRate > 0 ? outputFormat_.sampleRate : session.sampleRate();
  // The session's block length is capped at 4096 frames, so render()'s frame check and the manual
  // device's limit are never exceeded by configuration.
  config.frames = std::min(session.ioBufferFrames(), maximumFramesPerSlice);
  config.inputChannels = inputEnabled_ ? inputFormat_.channels : 0;
  config.outputChannels = outputFormat_.channels;
  // The device keeps this lambda, which holds the unit's address. The unit closes the device in
  // uninitialize(), which the destructor calls.
  if (!device_->open(config, [this](const float* in, float* out, int frames) { cycle(in, out, frames); }))
    return errFailedInitialization;
  // Sample time restarts at zero with each initialization.
  timeStamp_ = {};
  initialized_ = true;
  return noErr;
}

IOUnit::Status IOUnit::uninitialize() {
  if (!initialized_) return noErr;
  // Stops before closing, so a running device is never closed while running.
  stop();
  device_->close();
  initialized_ = false;
  return noErr;
}

IOUnit::Status IOUnit::start() {
  if (!initialized_) return errUninitialized;
  if (!device_->start()) return errCannotDoInCurrentContext;
  running_ = true;
  return noErr;
}

IOUnit::Status IOUnit::stop() {
  if (running_) device_->stop();
  running_ = false;
  return noErr;
}

IOUnit::Status IOUnit::render(RenderFlags*, const TimeStamp*, std::uint32_t bus, std::uint32_t frames,
                              BufferList* data) {
  // Only bus 1, the input, can be pulled. Frames must not exceed the current cycle's frames, and a
  // call outside a cycle fails because cycleInput_ is null.
  if (bus != 1 || !inputEnabled_) return errInvalidElement;
  if (static_cast<int>(frames) > cycleFrames_ || cycleInput_ == nullptr) return errTooManyFramesToProcess;
  if (data == nullptr || data->buffers.empty()) return errInvalidParameter;
  const int channels = inputFormat_.channels;
  const size_t n = frames;
  // A single buffer with all channels gets an interleaved copy, and dataByteSize is shrunk to the
  // bytes written.
  if (data->buffers.size() == 1 && static_cast<int>(data->buffers[0].numberChannels) == channels) {
    Buffer& b = data->buffers[0];
    if (b.data == nullptr || b.dataByteSize < n * channels * sizeof(float)) return errInvalidParameter;
    std::memcpy(b.data, cycleInput_, n * channels * sizeof(float));
    b.dataByteSize = static_cast<std::uint32_t>(n * channels * sizeof(float));
    return noErr;
  }
  if (static_cast<int>(data->buffers.size()) != channels) return errInvalidParameter;
  // Otherwise there must be one mono buffer per channel, and the samples are deinterleaved: with 2
  // channels, buffer 1 gets input samples 1, 3, 5 and so on.
  for (int c = 0; c < channels; ++c) {
    Buffer& b = data->buffers[c];
    if (b.numberChannels != 1 || b.data == nullptr || b.dataByteSize < n * sizeof(float)) return errInvalidParameter;
    auto* dst = static_cast<float*>(b.data);
    for (size_t i = 0; i < n; ++i) dst[i] = cycleInput_[i * channels + c];
    b.dataByteSize = static_cast<std::uint32_t>(n * sizeof(float));
  }
  return noErr;
}

void IOUnit::cycle(const float* in, float* out, int frames) {
  DenormalGuard denormals;
  RenderFlags flags = 0;
  // The input pointer is set before the input callback, so render() called from inside it can read
  // the captured block.
  cycleInput_ = in;
  cycleFrames_ = frames;
  if (inputEnabled_ && inputCallback_ != nullptr)
    inputCallback_(inputRefCon_, &flags, &timeStamp_, 1, static_cast<std::uint32_t>(frames), nullptr);
  const size_t bytes = static_cast<size_t>(frames) * outputFormat_.channels * sizeof(float);
  Buffer& b = outputList_.buffers[0];
  b.numberChannels = static_cast<std::uint32_t>(outputFormat_.channels);
  b.dataByteSize = static_cast<std::uint32_t>(bytes);
  // The output list points straight at the device's buffer, so the render callback writes in
  // place.
  b.data = out;
  if (renderCallback_ != nullptr) {
    flags = 0;
    renderCallback_(renderRefCon_, &flags, &timeStamp_, 0, static_cast<std::uint32_t>(frames), &outputList_);
  } else {
    // With no render callback, the output is silence.
    std::memset(out, 0, bytes);
  }
  // Cleared after the cycle, so render() from outside a cycle fails; sample time then advances by
  // the block's frames.
  cycleInput_ = nullptr;
  timeStamp_.sampleTime += frames;
}
