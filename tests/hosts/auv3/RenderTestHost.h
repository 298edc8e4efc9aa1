#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Plugin.h"
#include "platform/audiounit/AudioUnitTypes.h"

// What a host hands a render call, built outside the render path: stereo
// input for the pull block, output lists with or without memory, events.
namespace rendertest {

// A pull block that copies `left` and `right` into the unit's list and
// counts its calls.
struct StereoSource {
  std::vector<float> left, right;
  int pulls = 0;
  std::int32_t status = 0;
  PullInputBlock block() {
    return [this](std::uint32_t*, const AudioTimeStamp*, std::uint32_t frames, std::int64_t,
                  AudioBufferList* list) -> std::int32_t {
      ++pulls;
      if (status != 0) return status;
      const std::vector<float>* sides[2] = {&left, &right};
      for (std::uint32_t c = 0; c < list->numberBuffers && c < 2; ++c) {
        auto* out = static_cast<float*>(list->buffers[c].data);
        for (std::uint32_t i = 0; i < frames; ++i) out[i] = (*sides[c])[i];
      }
      return 0;
    };
  }
};

// A host-owned stereo output of `frames` frames.
struct StereoOutput {
  explicit StereoOutput(std::uint32_t frames, float fill = -7.0f)
      : left(frames, fill), right(frames, fill) {
    list.numberBuffers = 2;
    list.buffers[0] = {1, frames * 4, left.data()};
    list.buffers[1] = {1, frames * 4, right.data()};
  }
  std::vector<float> left, right;
  AudioBufferList list;
};

inline AudioBufferList emptyStereoList(std::uint32_t frames) {
  AudioBufferList list;
  list.numberBuffers = 2;
  list.buffers[0] = {1, frames * 4, nullptr};
  list.buffers[1] = {1, frames * 4, nullptr};
  return list;
}

inline RenderEvent parameterEvent(std::int64_t time, std::uint64_t address, float value,
                                  std::uint8_t type = RenderEventType::parameter) {
  RenderEvent e;
  e.parameter = ParameterEvent{};
  e.parameter.eventType = type;
  e.parameter.eventSampleTime = time;
  e.parameter.parameterAddress = address;
  e.parameter.value = value;
  return e;
}

inline RenderEvent midiEvent(std::int64_t time, std::vector<std::uint8_t> bytes,
                             std::uint16_t length = 0xFFFF) {
  RenderEvent e;
  e.midi = MidiEvent{};
  e.midi.eventSampleTime = time;
  e.midi.length = length == 0xFFFF ? static_cast<std::uint16_t>(bytes.size()) : length;
  for (size_t i = 0; i < bytes.size() && i < 3; ++i) e.midi.data[i] = bytes[i];
  if (!bytes.empty() && bytes[0] == 0xF0) e.midi.eventType = RenderEventType::midiSysEx;
  return e;
}

// Links the events into one list; answers its head.
inline const RenderEvent* link(std::vector<RenderEvent>& events) {
  for (size_t i = 0; i + 1 < events.size(); ++i) events[i].head.next = &events[i + 1];
  return events.empty() ? nullptr : &events.front();
}

// A plug-in that records what reaches it and, when asked, echoes its input
// scaled by `gain` and queues MIDI output.
class RecordingPlugin : public Plugin {
 public:
  RecordingPlugin() {
    addParameter("a", 0.0f, 0.0f, 1.0f, "");
    addParameter("b", 0.0f, 0.0f, 1.0f, "");
    hostParameterChanged = [this](unsigned index, float value) { writes.push_back({index, value}); };
    midi.reserve(16);
    writes.reserve(16);
  }
  std::string getName() override { return "recording"; }
  void serialize(std::vector<std::uint8_t>&) override {}
  void deserialize(std::vector<std::uint8_t>&) override {}
  int getNumMidiOutputs() override { return midiOutputs; }
  void midiReceived(const MidiMessage& m, int offset) override {
    midi.push_back({m.status, m.channel, m.note, m.value, offset, m.bytes.size()});
  }
  void playStateChanged() override { ++playChanges; }
  void process(FloatBuffer& in, FloatBuffer& out, int channels) override {
    ++blocks;
    lastChannels = channels;
    processedParameterA = params[0]->value.load();
    const size_t n = std::min(in.size(), out.size());
    for (size_t i = 0; i < n; ++i) out[i] = in[i] * gain;
    for (const auto& e : toSend) midiOutQueue.push_back(e);
  }

  struct Midi {
    int status, channel, note, value, offset;
    size_t sysexBytes;
  };
  struct Write {
    unsigned index;
    float value;
  };
  std::vector<Midi> midi;
  std::vector<Write> writes;
  std::vector<MidiOutEvent> toSend;
  int midiOutputs = 0;
  int playChanges = 0;
  int blocks = 0;
  int lastChannels = -1;
  float processedParameterA = -1;
  float gain = 1.0f;
};

}  // namespace rendertest
