#include "tools/tarvofx-host/OfflineHost.h"

#include <algorithm>
#include <cstring>

#include "platform/audiounit/AudioUnitBase.h"

OfflineHost::OfflineHost(std::shared_ptr<AudioUnitBase> unit) : unit_(std::move(unit)) {
  if (auto tree = unit_->parameterTree())
    tree->addParameterObserver(
        [reported = reported_](std::uint64_t address, float value) {
          reported->emplace_back(address, value);
        });
}

OfflineHost::~OfflineHost() {
  if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
  unit_->transportStateBlock = nullptr;
  unit_->musicalContextBlock = nullptr;
  unit_->midiOutputEventBlock = nullptr;
}

bool OfflineHost::prepare(double sampleRate, std::string& error) {
  if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
  sampleRate_ = sampleRate;
  AudioUnitError failure;
  const AudioFormat stereo = AudioFormat::standard(sampleRate, 2);
  for (std::size_t i = 0; i < unit_->inputBusses().count(); ++i)
    if (!unit_->inputBusses().at(i)->setFormat(stereo, &failure)) {
      error = "input format refused: " + failure.message;
      return false;
    }
  for (std::size_t i = 0; i < unit_->outputBusses().count(); ++i)
    if (!unit_->outputBusses().at(i)->setFormat(stereo, &failure)) {
      error = "output format refused: " + failure.message;
      return false;
    }
  unit_->setMaximumFramesToRender(std::max(unit_->maximumFramesToRender(), blockFrames));
  unit_->transportStateBlock = [this](std::uint32_t* flags, double* position, double*, double*) {
    if (flags) *flags = playing ? TransportStateFlags::moving : 0;
    if (position) *position = samplePosition_;
    return true;
  };
  unit_->musicalContextBlock = [this](double* currentTempo, double* numerator,
                                      std::int64_t* denominator, double* beatPosition,
                                      std::int64_t*, double*) {
    if (currentTempo) *currentTempo = tempo;
    if (numerator) *numerator = 4;
    if (denominator) *denominator = 4;
    if (beatPosition) *beatPosition = samplePosition_ / sampleRate_ * tempo / 60.0;
    return true;
  };
  unit_->midiOutputEventBlock = [this](std::int64_t sampleTime, std::uint8_t cable,
                                       std::size_t length, const std::uint8_t* bytes) {
    midiOut_.push_back({sampleTime, cable, std::vector<std::uint8_t>(bytes, bytes + length)});
    return 0;
  };
  if (!unit_->allocateRenderResources(&failure)) {
    error = "render resources refused (" + std::to_string(failure.code) + ")";
    return false;
  }
  return true;
}

bool OfflineHost::render(const WavAudio& input, std::size_t tailFrames, WavAudio& output,
                         std::string& error) {
  if (!prepare(input.sampleRate, error)) return false;
  const RenderBlock render = unit_->renderBlock();
  const std::size_t inputFrames = input.frames();
  const std::size_t total = inputFrames + tailFrames;
  const auto channels = static_cast<std::size_t>(std::max(input.channels, 1));

  output.sampleRate = input.sampleRate;
  output.channels = 2;
  output.samples.assign(total * 2, 0.0f);

  std::vector<float> left(blockFrames), right(blockFrames);
  std::vector<RenderEvent> events;
  std::size_t frame = 0;
  samplePosition_ = 0;
  while (frame < total) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(blockFrames, total - frame));
    // The host's input for this block; mono is copied to both sides, more
    // channels keep the first two.
    for (std::uint32_t i = 0; i < frames; ++i) {
      const std::size_t f = frame + i;
      const float* in = f < inputFrames ? &input.samples[f * channels] : nullptr;
      left[i] = in ? in[0] : 0.0f;
      right[i] = in ? in[channels > 1 ? 1 : 0] : 0.0f;
    }
    const PullInputBlock pull = [&](std::uint32_t*, const AudioTimeStamp*, std::uint32_t count,
                                    std::int64_t, AudioBufferList* list) -> std::int32_t {
      for (std::uint32_t c = 0; c < list->numberBuffers && c < 2; ++c) {
        if (list->buffers[c].data == nullptr || list->buffers[c].dataByteSize < count * 4) return -50;
        std::memcpy(list->buffers[c].data, c == 0 ? left.data() : right.data(), count * 4);
        list->buffers[c].dataByteSize = count * 4;
      }
      return 0;
    };

    // This block's events, in time order, as one list.
    events.clear();
    const auto begin = static_cast<std::int64_t>(frame), end = begin + frames;
    for (const auto& p : parameters_)
      if (p.frame >= begin && p.frame < end) {
        RenderEvent e;
        e.parameter = ParameterEvent{};
        e.parameter.eventSampleTime = p.frame;
        e.parameter.parameterAddress = p.address;
        e.parameter.value = p.value;
        events.push_back(e);
      }
    for (const auto& m : midi_)
      if (m.frame >= begin && m.frame < end) {
        RenderEvent e;
        e.midi = MidiEvent{};
        e.midi.eventSampleTime = m.frame;
        e.midi.length = static_cast<std::uint16_t>(std::min<std::size_t>(m.bytes.size(), 3));
        std::copy_n(m.bytes.begin(), e.midi.length, e.midi.data);
        events.push_back(e);
      }
    std::stable_sort(events.begin(), events.end(), [](const RenderEvent& a, const RenderEvent& b) {
      return a.head.eventSampleTime < b.head.eventSampleTime;
    });
    for (std::size_t i = 0; i + 1 < events.size(); ++i) events[i].head.next = &events[i + 1];

    AudioBufferList out;
    out.numberBuffers = 2;
    for (auto& b : out.buffers) b = AudioBuffer{};
    out.buffers[0] = {1, frames * 4, nullptr};  // the unit supplies the memory
    out.buffers[1] = {1, frames * 4, nullptr};
    AudioTimeStamp time;
    time.sampleTime = samplePosition_;
    std::uint32_t flags = 0;
    const std::int32_t status =
        render(&flags, &time, frames, 0, &out, events.empty() ? nullptr : &events.front(), pull);
    if (status != 0) {
      error = "render failed (" + std::to_string(status) + ") at frame " + std::to_string(frame);
      return false;
    }
    const auto* l = static_cast<const float*>(out.buffers[0].data);
    const auto* r = static_cast<const float*>(out.buffers[1].data);
    for (std::uint32_t i = 0; i < frames; ++i) {
      output.samples[2 * (frame + i)] = l[i];
      output.samples[2 * (frame + i) + 1] = r[i];
    }
    frame += frames;
    samplePosition_ += frames;
  }
  unit_->deallocateRenderResources();
  return true;
}
