/*
 * Drives one audio unit offline from start to stop. start() sets every bus to the sound's format,
 * allocates render resources and installs the transport, musical-context and MIDI-output blocks,
 * which all read or write this host's state. It then merges the queued parameter and MIDI events
 * into one time-sorted list and renders the preroll. process() hands frames to renderBlocks(),
 * which calls the unit's render block in chunks of at most blockFrames, links each chunk's events
 * and serves input through pull(). Events must be added before start(), and process() works only
 * between start() and stop(); render() runs that whole sequence for an interleaved WavAudio.
 */
#include "tools/tarvofx-host/OfflineHost.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/audiounit/AudioUnitBase.h"

OfflineHost::OfflineHost(std::shared_ptr<AudioUnitBase> unit) : unit_(std::move(unit)) {
  if (auto tree = unit_->parameterTree())
    tree->addParameterObserver([reported = reported_](std::uint64_t address, float value) {
      reported->emplace_back(address, value);
    });
}

OfflineHost::~OfflineHost() {
  stop();
  // These blocks capture `this`; clearing them stops the unit from calling into a destroyed host.
  unit_->transportStateBlock = nullptr;
  unit_->musicalContextBlock = nullptr;
  unit_->midiOutputEventBlock = nullptr;
}

bool OfflineHost::start(double sampleRate, std::uint32_t channels, std::string& error) {
  // A second start() first releases the render resources of the previous one.
  stop();
  sampleRate_ = sampleRate;
  channels_ = channels;
  AudioUnitError failure;
  const AudioFormat format = AudioFormat::standard(sampleRate, channels);
  // "<opening> 2 channels at 48000 Hz (<what>: <the unit's reason>, error N)"
  auto fails = [&](const char* opening, const std::string& what) {
    // For example, "input format" with the unit's message "bad rate" gives "input format: bad
    // rate"; with an empty message it gives just "input format".
    const std::string reason =
        what.empty() || failure.message.empty() ? what + failure.message : what + ": " + failure.message;
    // The rate is truncated to whole hertz, so 44100.5 is reported as "44100 Hz".
    error = opening + std::string(" ") + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") +
            " at " + std::to_string(static_cast<long>(sampleRate)) + " Hz (" + reason + ", error " +
            std::to_string(failure.code) + ")";
    return false;
  };
  auto refused = [&](const char* what) { return fails("the plug-in refuses", what); };
  for (std::size_t i = 0; i < unit_->inputBusses().count(); ++i)
    if (!unit_->inputBusses().at(i)->setFormat(format, &failure)) return refused("input format");
  for (std::size_t i = 0; i < unit_->outputBusses().count(); ++i)
    if (!unit_->outputBusses().at(i)->setFormat(format, &failure)) return refused("output format");
  if (channels < 1 || channels > AudioBufferList::capacity) {
    error = std::to_string(channels) + " channels: a host hands a unit at most " +
            std::to_string(AudioBufferList::capacity);
    return false;
  }
  // The unit's limit is only ever raised: a unit already allowing 4096 frames keeps 4096 when
  // blockFrames is 512.
  unit_->setMaximumFramesToRender(std::max(unit_->maximumFramesToRender(), blockFrames));
  unit_->transportStateBlock = [this](std::uint32_t* flags, double* position, double*, double*) {
    // During the preroll the transport reads as stopped, and samplePosition_ is still 0.
    if (flags) *flags = playing && !prerolling_ ? TransportStateFlags::moving : 0;
    if (position) *position = static_cast<double>(samplePosition_);
    return true;
  };
  unit_->musicalContextBlock = [this](double* currentTempo, double* numerator,
                                      std::int64_t* denominator, double* beatPosition,
                                      std::int64_t*, double*) {
    if (currentTempo) *currentTempo = tempo;
    if (numerator) *numerator = 4;
    if (denominator) *denominator = 4;
    // The preroll has no place on the music's timeline: a position that is
    // not a number gives the unit's clock none, so no step ticks in it and
    // the sound's first frame meets the first step.
    if (beatPosition)
      *beatPosition = prerolling_ ? std::numeric_limits<double>::quiet_NaN()
                                  : static_cast<double>(samplePosition_) / sampleRate_ * tempo / 60.0;
    return true;
  };
  unit_->midiOutputEventBlock = [this](std::int64_t sampleTime, std::uint8_t cable,
                                       std::size_t length, const std::uint8_t* bytes) {
    // On the sound's timeline, whatever the preroll.
    midiOut_.push_back({sampleTime - static_cast<std::int64_t>(prerollFrames), cable,
                        std::vector<std::uint8_t>(bytes, bytes + length)});
    return 0;
  };
  if (!unit_->allocateRenderResources(&failure)) {
    // Memory that ran out is said first, not as a format refused: the unit
    // says so in its message ("Not enough memory ...", or the exception's
    // own text).
    if (failure.message == std::bad_alloc().what() || failure.message.find("memory") != std::string::npos)
      return fails("out of memory while allocating the plug-in's render resources for", "");
    return refused("render resources");
  }

  // Every event in time order, parameters before MIDI at the same frame; a
  // block's events are linked into one list when it renders. Times count
  // the preroll; parameters at frame 0 come at its start.
  const auto preroll = static_cast<std::int64_t>(prerollFrames);
  events_.clear();
  for (const auto& p : parameters_) {
    RenderEvent e;
    e.parameter = ParameterEvent{};
    // With a 9600-frame preroll, a parameter at frame 0 lands at 0, but one at frame 1 lands at
    // 9601. MIDI at frame 0 lands at 9600.
    e.parameter.eventSampleTime = p.frame == 0 ? 0 : p.frame + preroll;
    e.parameter.parameterAddress = p.address;
    e.parameter.value = p.value;
    events_.push_back(e);
  }
  for (const auto& m : midi_) {
    RenderEvent e;
    e.midi = MidiEvent{};
    e.midi.eventSampleTime = m.frame + preroll;
    // A message longer than three bytes is cut to its first three.
    e.midi.length = static_cast<std::uint16_t>(std::min<std::size_t>(m.bytes.size(), 3));
    std::copy_n(m.bytes.begin(), e.midi.length, e.midi.data);
    events_.push_back(e);
  }
  // The sort is stable, and parameters were appended first, so at equal times parameters keep
  // their place ahead of MIDI.
  std::stable_sort(events_.begin(), events_.end(), [](const RenderEvent& a, const RenderEvent& b) {
    return a.head.eventSampleTime < b.head.eventSampleTime;
  });
  nextEvent_ = 0;
  samplePosition_ = 0;
  renderTime_ = 0;
  // pull() copies from this when there is no input, and a chunk is never longer than blockFrames.
  silence_.assign(blockFrames, 0.0f);
  render_ = unit_->renderBlock();
  pullBlock_ = [this](std::uint32_t*, const AudioTimeStamp*, std::uint32_t count, std::int64_t,
                      AudioBufferList* list) { return pull(count, list); };

  if (prerollFrames > 0) {
    // The preroll's output goes into scratch buffers that are thrown away; its input is null, so
    // pull() serves silence.
    std::vector<float> scratch(static_cast<std::size_t>(blockFrames) * channels);
    std::vector<float*> outputs(channels);
    for (std::uint32_t c = 0; c < channels; ++c) outputs[c] = scratch.data() + c * blockFrames;
    prerolling_ = true;
    bool ok = true;
    // For example, 1000 preroll frames with 512-frame blocks render as 512 and then 488.
    for (std::uint64_t done = 0; ok && done < prerollFrames; done += blockFrames)
      ok = renderBlocks(nullptr, outputs.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(blockFrames, prerollFrames - done)),
                        error);
    // The flag is cleared before the failure check, so the transport and beat position behave
    // normally from here on.
    prerolling_ = false;
    if (!ok) {
      stop();
      return false;
    }
  }
  return true;
}

std::int32_t OfflineHost::pull(std::uint32_t frames, AudioBufferList* list) {
  if (list == nullptr) return AudioUnitStatus::invalidParameter;
  const std::uint32_t count = std::min(list->numberBuffers, AudioBufferList::capacity);
  for (std::uint32_t c = 0; c < count; ++c) {
    AudioBuffer& b = list->buffers[c];
    // dataByteSize / 4 is the buffer's capacity in floats; a buffer shorter than the request is
    // refused rather than overrun.
    if (b.data == nullptr || b.dataByteSize / 4 < frames) return AudioUnitStatus::invalidParameter;
    // Channels beyond the sound's count, or a call without input, get silence.
    const float* from = pullFrom_ != nullptr && c < channels_ ? pullFrom_[c] + pullOffset_
                                                              : silence_.data();
    std::memcpy(b.data, from, frames * sizeof(float));
    b.dataByteSize = frames * 4;
  }
  return AudioUnitStatus::ok;
}

bool OfflineHost::process(const float* const* input, float* const* output, std::size_t frames,
                          std::string& error) {
  // render_ is empty before start() and after stop().
  if (!render_) {
    error = "the plug-in is not started";
    return false;
  }
  return renderBlocks(input, output, frames, error);
}

bool OfflineHost::renderBlocks(const float* const* input, float* const* output, std::size_t frames,
                               std::string& error) {
  // pull() runs inside render_, so the input pointer and offset must be set before each call.
  pullFrom_ = input;
  for (std::size_t done = 0; done < frames;) {
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(blockFrames, frames - done));
    pullOffset_ = done;

    // This block's events as one list.
    const std::int64_t end = renderTime_ + count;
    const std::size_t first = nextEvent_;
    // Starting at renderTime 0 with a 512-frame chunk, events at 0 to 511 join this chunk; an
    // event at 512 waits for the next one.
    while (nextEvent_ < events_.size() && events_[nextEvent_].head.eventSampleTime < end) {
      events_[nextEvent_].head.next =
          nextEvent_ + 1 < events_.size() ? &events_[nextEvent_ + 1] : nullptr;
      ++nextEvent_;
    }
    // Cuts the link to the next chunk's first event, so the unit sees only this chunk's events.
    if (nextEvent_ > first) events_[nextEvent_ - 1].head.next = nullptr;

    AudioBufferList out;
    out.numberBuffers = channels_;
    for (std::uint32_t c = 0; c < channels_; ++c)
      out.buffers[c] = {1, count * 4, output[c] + done};
    AudioTimeStamp time;
    time.sampleTime = static_cast<double>(renderTime_);
    std::uint32_t flags = 0;
    // The time stamp and event times both count the preroll; the event list is null when the chunk
    // has no events.
    const std::int32_t status = render_(&flags, &time, count, 0, &out,
                                        nextEvent_ > first ? &events_[first] : nullptr, pullBlock_);
    if (status != 0) {
      error = "the plug-in failed to render (error " + std::to_string(status) + ") at frame " +
              std::to_string(samplePosition_);
      return false;
    }
    // A unit may answer with its own memory.
    for (std::uint32_t c = 0; c < channels_; ++c)
      if (out.buffers[c].data != output[c] + done && out.buffers[c].data != nullptr)
        std::memcpy(output[c] + done, out.buffers[c].data, count * sizeof(float));
    done += count;
    renderTime_ = end;
    // Only frames of the sound advance the transport, so its position and beat start at 0 on the
    // sound's first frame.
    if (!prerolling_) samplePosition_ += count;
  }
  pullFrom_ = nullptr;
  return true;
}

void OfflineHost::stop() {
  render_ = nullptr;
  // Deallocating only when allocated lets stop() run more than once, including from the
  // destructor.
  if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
}

bool OfflineHost::render(const WavAudio& input, std::size_t tailFrames, WavAudio& output,
                         std::string& error) {
  // Input with no channels is still rendered, as one channel.
  const auto channels = static_cast<std::uint32_t>(std::max(input.channels, 1));
  if (!start(input.sampleRate, channels, error)) return false;
  const std::size_t inputFrames = input.frames();
  const std::size_t total = inputFrames + tailFrames;
  // Both buffers are zero-filled to the full length, so the tail frames feed the unit silence.
  std::vector<std::vector<float>> in(channels, std::vector<float>(total, 0.0f));
  std::vector<std::vector<float>> out(channels, std::vector<float>(total, 0.0f));
  // Deinterleaves: in stereo, frame i of channel c is sample i*2+c.
  for (std::size_t i = 0; i < inputFrames; ++i)
    for (std::uint32_t c = 0; c < channels; ++c) in[c][i] = input.samples[i * channels + c];
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
  for (std::uint32_t c = 0; c < channels; ++c) {
    inPointers.push_back(in[c].data());
    outPointers.push_back(out[c].data());
  }
  const bool ok = process(inPointers.data(), outPointers.data(), total, error);
  // Resources are released whether or not rendering succeeded.
  stop();
  if (!ok) return false;
  output.sampleRate = input.sampleRate;
  output.channels = static_cast<int>(channels);
  output.samples.resize(total * channels);
  for (std::size_t i = 0; i < total; ++i)
    for (std::uint32_t c = 0; c < channels; ++c) output.samples[i * channels + c] = out[c][i];
  return true;
}
