// MIDI from a host: the byte reader of MidiMessage on any bytes and lengths,
// and render-event lists with any event types, sample times, lengths and
// bytes (MIDI and parameter events mixed) through the unit's render block.
// Nothing may crash, reading a message and writing it back settles after one
// round, and every output sample is finite.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzUnit.h"
#include "framework/core/MidiMessage.h"

using fuzzing::FuzzBytes;
using fuzzing::FuzzHost;

namespace {

bool sameFields(const MidiMessage& a, const MidiMessage& b) {
  return a.status == b.status && a.channel == b.channel && a.note == b.note &&
         a.value == b.value && a.bytes == b.bytes;
}

// Message bytes: whatever the reader makes of them is written back, and the
// written bytes read and write back unchanged.
void checkMessage(FuzzBytes& in) {
  const std::vector<std::uint8_t> raw = in.bytes(in.below(8));
  const MidiMessage parsed(raw.empty() ? nullptr : raw.data(), static_cast<int>(raw.size()));
  if (raw.empty()) {
    if (parsed.status != 0 || parsed.channel != 0 || !parsed.bytes.empty()) std::abort();
    return;
  }
  const std::vector<std::uint8_t> written = parsed.toBytes();
  if (written.empty()) std::abort();
  const MidiMessage again(written.data(), static_cast<int>(written.size()));
  if (again.toBytes() != written) std::abort();
  MidiMessage third;
  third.setFromBytes(written.data(), static_cast<int>(written.size()));
  if (!sameFields(again, third)) std::abort();
}

// `base` is the block's first sample time on the host's timeline.
RenderEvent makeEvent(FuzzBytes& in, std::int64_t base) {
  RenderEvent e;
  const std::uint8_t kind = in.u8();
  // Times mostly around the block, sometimes anywhere on the timeline.
  const std::int64_t time =
      (kind & 0x80) ? in.i64() : base + static_cast<std::int64_t>(in.u16()) - 256;
  switch (kind & 0x7) {
    case 0:
    case 1:
    case 2: {
      e.midi = MidiEvent{};
      e.midi.eventType = (kind & 0x40) ? RenderEventType::midiSysEx : RenderEventType::midi;
      e.midi.length = (kind & 0x20) ? in.u16() : static_cast<std::uint16_t>(in.below(4));
      e.midi.cable = in.u8();
      e.midi.data[0] = in.u8();
      e.midi.data[1] = in.u8();
      e.midi.data[2] = in.u8();
      break;
    }
    case 3:
    case 4: {
      e.parameter = ParameterEvent{};
      e.parameter.eventType =
          (kind & 1) ? RenderEventType::parameter : RenderEventType::parameterRamp;
      e.parameter.rampDurationSampleFrames = in.u32();
      e.parameter.parameterAddress = (kind & 0x40) ? in.u64() : in.below(24);
      e.parameter.value = (kind & 0x20) ? in.anyFloat() : static_cast<float>(in.u8()) / 200.0f;
      break;
    }
    default: {
      e.head = RenderEventHeader{};
      e.head.eventType = in.u8();
      break;
    }
  }
  e.head.eventSampleTime = time;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::useTemporaryDocuments();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  const std::uint32_t messages = in.below(8);
  for (std::uint32_t i = 0; i < messages; ++i) checkMessage(in);

  FuzzHost host;
  if (!host.allocate(in)) return 0;
  const std::uint32_t renders = 1 + in.below(3);
  std::vector<RenderEvent> events;
  for (std::uint32_t r = 0; r < renders; ++r) {
    const std::uint32_t frames = in.below(FuzzHost::kMaxFrames + 1);
    events.clear();
    const std::uint32_t count = in.below(48);
    for (std::uint32_t i = 0; i < count; ++i)
      events.push_back(makeEvent(in, static_cast<std::int64_t>(host.sampleTime)));
    for (size_t i = 0; i + 1 < events.size(); ++i) events[i].head.next = &events[i + 1];
    host.render(in, frames, events.empty() ? nullptr : &events.front(), (in.u8() & 1) != 0);
  }
  host.unit->deallocateRenderResources();
  return 0;
}
