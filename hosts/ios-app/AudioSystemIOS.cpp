/*
 * Runs device audio through one I/O unit: setup stores the channel counts, configures the shared
 * audio session and rebuilds the unit, and start and stop switch the session and the unit on and
 * off. On the audio thread the output callback zeroes the unit's buffer and lets outputCallback
 * fill it, while the input callback renders the input bus into memory allocated ahead in an
 * InputRenderContext and hands the samples to inputCallback. Input render failures are only
 * counted there, in atomics; reportInputRenderErrors logs them later from stop or
 * disposeAudioUnit.
 */
#include "hosts/ios-app/AudioSystemIOS.h"

#include <algorithm>
#include <cstring>

#include "framework/core/Log.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/DenormalGuard.h"
#include "platform/foundation/SystemLog.h"

namespace {

// Most samples the output callback gets in one call.
constexpr unsigned kMaxOutputSamples = 4096;

// One name per status from -10879 (index 0) to -10847 (index 32); codes without a named constant
// read "Unknown".
const char* const kErrorNames[33] = {
    "kAudioUnitErr_InvalidProperty",           // -10879
    "kAudioUnitErr_InvalidParameter",          // -10878
    "kAudioUnitErr_InvalidElement",            // -10877
    "kAudioUnitErr_NoConnection",              // -10876
    "kAudioUnitErr_FailedInitialization",      // -10875
    "kAudioUnitErr_TooManyFramesToProcess",    // -10874
    "Unknown",                                 // -10873
    "Unknown",                                 // -10872
    "kAudioUnitErr_InvalidFile",               // -10871
    "Unknown",                                 // -10870
    "Unknown",                                 // -10869
    "kAudioUnitErr_FormatNotSupported",        // -10868
    "kAudioUnitErr_Uninitialized",             // -10867
    "kAudioUnitErr_InvalidScope",              // -10866
    "kAudioUnitErr_PropertyNotWritable",       // -10865
    "Unknown",                                 // -10864
    "kAudioUnitErr_CannotDoInCurrentContext",  // -10863
    "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",
    "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",  // -10862 .. -10852
    "kAudioUnitErr_InvalidPropertyValue",      // -10851
    "kAudioUnitErr_PropertyNotInUse",          // -10850
    "kAudioUnitErr_Initialized",               // -10849
    "kAudioUnitErr_InvalidOfflineRender",      // -10848
    "kAudioUnitErr_Unauthorized",              // -10847
};

}  // namespace

// Stops first so a running unit is not torn down; disposeAudioUnit also logs any input failures
// still counted.
AudioSystemIOS::~AudioSystemIOS() {
  if (running) {
    stop();
    running = false;
  }
  disposeAudioUnit();
}

std::string AudioSystemIOS::audioUnitErrorName(IOUnit::Status status) {
  // Example: status -10868 gives index 11, "kAudioUnitErr_FormatNotSupported"; any status outside
  // -10879..-10847 (including positive ones) reads "Unknown".
  const long index = static_cast<long>(status) + 10879;
  if (index < 0 || index > 32) return "Unknown";
  return kErrorNames[index];
}

bool AudioSystemIOS::checkStatus(IOUnit::Status status) {
  if (status == 0) return true;
  const std::string text = audioUnitErrorName(status) + " (" + std::to_string(status) + ")";
  SystemLog::format("ERROR: %s", text.c_str());
  return false;
}

void AudioSystemIOS::setup(int numInputs, int numOutputs) {
  // A running unit is stopped before it is replaced, and setup does not restart it, so start must
  // be called again afterwards.
  if (running) stop();
  // Negative counts clamp to zero, so setup(-1, 2) builds an output-only unit.
  numInputChannels = std::max(numInputs, 0);
  numOutputChannels = std::max(numOutputs, 0);
  configureAudioSession();
  unitInitialised = createAudioUnit();
}

void AudioSystemIOS::configureAudioSession() {
  AudioSession& session = AudioSession::shared();
  // Any input channel needs recording; an output-only system asks only for playback.
  const auto category =
      numInputChannels >= 1 ? AudioSession::Category::PlayAndRecord : AudioSession::Category::Playback;
  std::string error = session.setCategory(
      category, AudioSession::optionMixWithOthers | AudioSession::optionDefaultToSpeaker);
  if (!error.empty()) SystemLog::format("ERROR: %s", error.c_str());

  error = session.setActive(true);
  // Without an active session the preferred rate and buffer duration are not requested.
  if (!error.empty()) {
    SystemLog::format("configureAudioSession Error: %s", error.c_str());
    return;
  }
  error = session.setPreferredSampleRate(static_cast<double>(sampleRate));
  if (!error.empty()) SystemLog::format("configureAudioSession Error: %s", error.c_str());
  // The session may grant another rate than the preferred one; that rate replaces sampleRate so
  // the unit's stream formats match the hardware.
  const double rate = session.sampleRate();
  if (rate != static_cast<double>(sampleRate)) sampleRate = static_cast<float>(rate);

  // The duration is frames over the granted rate, e.g. 256 frames at 48000 Hz asks for about 5.3
  // ms.
  error = session.setPreferredIOBufferDuration(bufferSize / rate);
  if (!error.empty()) SystemLog::format("configureAudioSession Error: %s", error.c_str());
}

// Input failures are logged before the context goes; the unit is released before the context its
// input callback points into.
void AudioSystemIOS::disposeAudioUnit() {
  reportInputRenderErrors();
  if (audioUnit) {
    audioUnit->uninitialize();
    audioUnit.reset();
  }
  inputRenderContext.reset();
  unitInitialised = false;
}

bool AudioSystemIOS::createAudioUnit() {
  // Any earlier unit and context are released first, so repeated setup calls replace the unit
  // rather than stack them.
  disposeAudioUnit();
  audioUnit = IOUnit::newInstance();
  const double rate = static_cast<double>(sampleRate);

  if (numOutputChannels >= 1) {
    // Each step's failure is logged but does not stop the build; only the result of initialize
    // decides what this returns.
    checkStatus(audioUnit->enableIO(IOUnit::Scope::Output, 0, true));
    checkStatus(audioUnit->setStreamFormat(IOUnit::Scope::Input, 0, {rate, numOutputChannels}));
    checkStatus(audioUnit->setRenderCallback(&AudioSystemIOS::outputRenderCallback, this));
  }
  if (numInputChannels >= 1) {
    checkStatus(audioUnit->enableIO(IOUnit::Scope::Input, 1, true));
    checkStatus(audioUnit->enableIO(IOUnit::Scope::Output, 0, true));
    checkStatus(audioUnit->setStreamFormat(IOUnit::Scope::Output, 1, {rate, numInputChannels}));
    inputRenderContext = std::make_unique<InputRenderContext>();
    inputRenderContext->unit = audioUnit.get();
    inputRenderContext->system = this;
    // Room for the largest block, so the audio thread never allocates.
    inputRenderContext->memory.assign(static_cast<size_t>(IOUnit::maximumFramesPerSlice) * numInputChannels, 0.0f);
    IOUnit::Buffer buffer;
    buffer.numberChannels = static_cast<std::uint32_t>(numInputChannels);
    // Only a starting size: the input callback sets the byte size again for each block.
    buffer.dataByteSize = static_cast<std::uint32_t>(std::max(bufferSize, 0) * numInputChannels * sizeof(float));
    buffer.data = inputRenderContext->memory.data();
    inputRenderContext->list.buffers.assign(1, buffer);
    checkStatus(audioUnit->setInputCallback(&AudioSystemIOS::inputRenderCallback, inputRenderContext.get()));
  }
  return checkStatus(audioUnit->initialize());
}

void AudioSystemIOS::start() {
  AudioSession::shared().setActive(true);
  // With no unit the status is errUninitialized, so running stays false and the error is logged.
  const IOUnit::Status status = audioUnit ? audioUnit->start() : IOUnit::errUninitialized;
  running = checkStatus(status);
}

void AudioSystemIOS::stop() {
  AudioSession::shared().setActive(false);
  if (audioUnit) audioUnit->stop();
  running = false;
  reportInputRenderErrors();
}

// Each output data source becomes a port with id -1 and the source's name.
std::vector<AudioPort> AudioSystemIOS::getOutputs() {
  const std::vector<std::string> sources = AudioSession::shared().outputDataSources();
  Log::e() << "---Got " << sources.size() << " data sources";
  std::vector<AudioPort> ports;
  for (const std::string& name : sources) ports.push_back({-1, name});
  return ports;
}

// Logs each input port and its channels, but returns only the port names, each with id -1.
std::vector<AudioPort> AudioSystemIOS::getInputs() {
  std::vector<AudioPort> ports;
  for (const AudioSession::PortDescription& port : AudioSession::shared().availableInputs()) {
    SystemLog::format("Port: %s", port.portName.c_str());
    AudioPort p{-1, port.portName};
    for (const AudioSession::ChannelDescription& channel : port.channels)
      SystemLog::format("CHANNEL %s , num %lu label: %u", channel.channelName.c_str(), channel.channelNumber,
                        channel.channelLabel);
    ports.push_back(p);
  }
  return ports;
}

void AudioSystemIOS::reportInputRenderErrors() {
  // exchange reads and clears the count in one step, so failures the audio thread adds meanwhile
  // are not lost; the status shown is only the latest one.
  const int failures = inputRenderFailures.exchange(0);
  if (failures > 0)
    SystemLog::format("Could not render input audio samples %d (%d blocks)", lastInputRenderStatus.load(), failures);
}

IOUnit::Status AudioSystemIOS::outputRenderCallback(void* refCon, IOUnit::RenderFlags*, const IOUnit::TimeStamp*,
                                                    std::uint32_t, std::uint32_t, IOUnit::BufferList* data) {
  DenormalGuard denormals;
  auto* system = static_cast<AudioSystemIOS*>(refCon);
  // With no buffer there is nothing to fill; returning 0 still reports success to the unit.
  if (data == nullptr || data->buffers.empty()) return 0;
  IOUnit::Buffer& buffer = data->buffers[0];
  // Zeroing first means silence plays when outputCallback is unset or fills fewer frames than the
  // buffer holds.
  if (buffer.data != nullptr) std::memset(buffer.data, 0, buffer.dataByteSize);
  if (system->outputCallback && buffer.data != nullptr) {
    const unsigned channels = buffer.numberChannels;
    // Frames are bytes over 4 (one float) over channels; e.g. 8192 bytes in stereo give 1024
    // frames, and the cap 4096 / 2 = 2048 leaves them whole, while a 4096-frame stereo block is
    // cut to 2048 with the rest silent.
    const unsigned frames = channels == 0 ? 0 : buffer.dataByteSize / 4 / channels;
    const unsigned limit = channels == 0 ? 0 : kMaxOutputSamples / channels;
    system->outputCallback(static_cast<float*>(buffer.data), static_cast<int>(std::min(frames, limit)),
                           static_cast<int>(channels));
  }
  return 0;
}

IOUnit::Status AudioSystemIOS::inputRenderCallback(void* refCon, IOUnit::RenderFlags* flags,
                                                   const IOUnit::TimeStamp* timeStamp, std::uint32_t bus,
                                                   std::uint32_t frames, IOUnit::BufferList*) {
  DenormalGuard denormals;
  auto* context = static_cast<InputRenderContext*>(refCon);
  AudioSystemIOS* system = context->system;
  IOUnit::Buffer& buffer = context->list.buffers[0];
  // Zero channels count as one so the frame count below never divides by zero.
  const size_t channels = buffer.numberChannels == 0 ? 1 : buffer.numberChannels;
  const size_t needed = static_cast<size_t>(frames) * channels * sizeof(float);
  IOUnit::Status status = IOUnit::errTooManyFramesToProcess;
  // A block larger than the preallocated memory is not rendered and counts as
  // errTooManyFramesToProcess.
  if (needed <= context->memory.size() * sizeof(float)) {
    // Pointer and size are set again before every render, which writes through this same list.
    buffer.data = context->memory.data();
    buffer.dataByteSize = static_cast<std::uint32_t>(needed);
    status = context->unit->render(flags, timeStamp, bus, frames, &context->list);
  }
  // The audio thread only records the failure with relaxed atomics; the main thread logs it later.
  if (status != 0) {
    system->lastInputRenderStatus.store(status, std::memory_order_relaxed);
    system->inputRenderFailures.fetch_add(1, std::memory_order_relaxed);
    return status;
  }
  if (system->inputCallback)
    system->inputCallback(static_cast<float*>(buffer.data),
                          static_cast<int>(buffer.dataByteSize / sizeof(float) / channels),
                          static_cast<int>(channels));
  return 0;
}
