/*
 * Checks EffectRenderBlock, the per-buffer render call, against a recording plug-in with buffers
 * laid out as the unit lays them out. For an effect it pulls input into the bus buffer and
 * interleaves it, then applies parameter and MIDI events due in the block. After the plug-in
 * renders, it writes the result to the host's buffers, lending the bus memory when the host gives
 * none; an instrument skips the pull. Further tests cover status codes for bad buses, lists and
 * frame counts, transport and tempo forwarding, MIDI output sent after the block, and rendering
 * without heap allocation.
 */
#include "hosts/auv3/EffectRenderBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RenderTestHost.h"
#include "support/AllocationCounter.h"

using namespace rendertest;

namespace {

// The render block over a recording plug-in, with the unit's buffers laid
// out as the unit makes them: a stereo pull buffer of 1024 frames, 8192
// samples reserved per interleaved buffer.
class EffectRenderBlockTest : public ::testing::Test {
 protected:
  // The effect tests pass false; the instrument fixture passes true.
  explicit EffectRenderBlockTest(bool instrument = false) : instrument(instrument) {
    input.setup(AudioFormat::standard(44100, 2), 8);
    // The pull buffer holds 1024 frames, so larger requests are refused.
    input.allocateBuffers(1024);
    // Reserving up front lets the render path resize without allocating; 8192 covers the 2048
    // interleaved samples of 1024 stereo frames.
    interleaved.reserve(8192);
    outputs.resize(2);
    for (auto& b : outputs) b.reserve(8192);
    midiIn.bytes.reserve(3);
  }

  // A new block is made for each render. Tests then inspect interleaved, the outputs and the
  // plug-in, which the block works on in place.
  EffectRenderBlock block() {
    return EffectRenderBlock(&plugin, blocks, input, interleaved, outputs, instrument, midiIn,
                             channels);
  }

  std::int32_t render(std::uint32_t frames, AudioBufferList& out,
                      const RenderEvent* events = nullptr, std::int64_t bus = 0,
                      double sampleTime = 1000) {
    // Only sampleTime is set; event offsets are measured from it, 1000 by default.
    AudioTimeStamp time;
    time.sampleTime = sampleTime;
    std::uint32_t flags = 0;
    const PullInputBlock pull = source.block();
    // withPull false passes an empty pull block, which an effect answers with noConnection.
    return block()(&flags, &time, frames, bus, &out, events, withPull ? pull : PullInputBlock());
  }

  // Distinct ramps make a swapped or misplaced sample visible, e.g. at i = 10 left is 0.01 and
  // right is -0.48.
  void ramps(std::uint32_t frames) {
    source.left.resize(frames);
    source.right.resize(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
      source.left[i] = 0.001f * static_cast<float>(i);
      source.right[i] = -0.5f + 0.002f * static_cast<float>(i);
    }
  }

  bool instrument;
  RecordingPlugin plugin;
  // Host callbacks stay empty unless a test installs transport, musical context or MIDI output.
  LumoEffectAU::Blocks blocks;
  BufferedInputBus input;
  FloatBuffer interleaved;
  std::vector<FloatBuffer> outputs;
  MidiMessage midiIn;
  int channels = 2;
  StereoSource source;
  // Cleared to act as a host that gives no input.
  bool withPull = true;
};

}  // namespace

TEST_F(EffectRenderBlockTest, InputIsInterleavedAndTheResultSplitIntoLeftAndRight) {
  ramps(256);
  plugin.gain = 2.0f;
  // StereoOutput buffers start at -7.0, which the failure tests rely on, so any sample left
  // unwritten shows.
  StereoOutput out(256);
  ASSERT_EQ(render(256, out.list), 0);
  EXPECT_TRUE(plugin.renderCalled);
  EXPECT_EQ(plugin.lastChannels, 2);
  // 256 stereo frames interleave to 512 samples, ordered left 0, right 0, left 1, right 1 and so
  // on.
  ASSERT_EQ(interleaved.size(), 512u);
  for (std::uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(interleaved[2 * i], source.left[i]);
    ASSERT_EQ(interleaved[2 * i + 1], source.right[i]);
    // Gain 2 doubles each sample, e.g. left[10] = 0.01 comes out as 0.02.
    ASSERT_EQ(out.left[i], 2.0f * source.left[i]);
    ASSERT_EQ(out.right[i], 2.0f * source.right[i]);
  }
}

TEST_F(EffectRenderBlockTest, WithoutOutputMemoryTheResultOverwritesThePulledInput) {
  ramps(64);
  plugin.gain = 0.5f;
  // These buffers have no data pointer, so the block points them at the pulled input and writes
  // the result there.
  AudioBufferList out = emptyStereoList(64);
  ASSERT_EQ(render(64, out), 0);
  EXPECT_EQ(out.buffers[0].data, input.mutableAudioBufferList->buffers[0].data);
  EXPECT_EQ(out.buffers[1].data, input.mutableAudioBufferList->buffers[1].data);
  const auto* left = static_cast<const float*>(out.buffers[0].data);
  const auto* right = static_cast<const float*>(out.buffers[1].data);
  for (std::uint32_t i = 0; i < 64; ++i) {
    ASSERT_EQ(left[i], 0.5f * source.left[i]);
    ASSERT_EQ(right[i], 0.5f * source.right[i]);
  }
}

TEST_F(EffectRenderBlockTest, ParameterAndMidiEventsArriveBeforeTheBlock) {
  ramps(256);
  std::vector<RenderEvent> events = {
      midiEvent(900, {0x93, 60, 100}),           // before the block: offset 0
      parameterEvent(1000, 0, 0.8f, RenderEventType::parameterRamp),
      midiEvent(1100, {0xC5, 7}),                // block start + 100
      midiEvent(5000, {0x80, 60, 0}),            // past the end: last frame
      parameterEvent(1010, 1, 0.3f),
      parameterEvent(1010, (1ull << 32) | 1, 0.6f),  // no such address, not address 1
      midiEvent(1001, {0xF0, 0x7E, 0x01}),       // system exclusive part
  };
  // Event type 3 is not handled; it must be skipped without disturbing the rest.
  RenderEvent unknown;
  unknown.head.eventType = 3;
  unknown.head.eventSampleTime = 1000;
  events.push_back(unknown);
  StereoOutput out(256);
  // The block starts at sample 1000 and is 256 frames long. An event's offset is its time minus
  // 1000, clamped to 0..255, so 900 gives 0, 1100 gives 100, 5000 gives 255 and 1001 gives 1.
  ASSERT_EQ(render(256, out.list, link(events)), 0);

  EXPECT_EQ(plugin.processedParameterA, 0.8f);  // the ramp's end value, before processing
  // Two writes, for index 0 and index 1; the address with high bits set writes nothing.
  ASSERT_EQ(plugin.writes.size(), 2u);
  EXPECT_EQ(plugin.writes[1].index, 1u);
  EXPECT_EQ(plugin.writes[1].value, 0.3f);
  ASSERT_EQ(plugin.midi.size(), 4u);
  // 0x93 splits into status 0x90 and channel 4, one more than the low nibble 3.
  EXPECT_EQ(plugin.midi[0].status, 0x90);
  EXPECT_EQ(plugin.midi[0].channel, 4);
  EXPECT_EQ(plugin.midi[0].note, 60);
  EXPECT_EQ(plugin.midi[0].value, 100);
  EXPECT_EQ(plugin.midi[0].offset, 0);
  EXPECT_EQ(plugin.midi[1].status, 0xC0);
  EXPECT_EQ(plugin.midi[1].value, 7);
  EXPECT_EQ(plugin.midi[1].offset, 100);
  EXPECT_EQ(plugin.midi[2].offset, 255);
  // The system exclusive part keeps its full 0xF0 status and reports its three bytes.
  EXPECT_EQ(plugin.midi[3].status, 0xF0);
  EXPECT_EQ(plugin.midi[3].sysexBytes, 3u);
  EXPECT_EQ(plugin.midi[3].offset, 1);
}

TEST_F(EffectRenderBlockTest, HostEventsOutsideTheRulesNeverReachThePlugin) {
  ramps(32);
  plugin.params[0]->touched = true;  // the user holds this control
  std::vector<RenderEvent> events = {
      parameterEvent(1000, 0, 0.9f),  // touched: ignored
      parameterEvent(1000, 1, std::numeric_limits<float>::quiet_NaN()),
      parameterEvent(1000, 1, std::numeric_limits<float>::infinity()),
      parameterEvent(1000, 2, 0.5f),        // no such parameter
      parameterEvent(1000, 1ull << 40, 0.5f),  // no such address either
      parameterEvent(1000, (1ull << 32) | 1, 0.5f),
      midiEvent(1000, {0x90, 1, 2}, 200),   // claims 200 bytes: only 3 are read
      midiEvent(std::numeric_limits<std::int64_t>::max(), {0x90, 1, 2}),
      midiEvent(std::numeric_limits<std::int64_t>::min(), {0x90, 1, 2}),
      midiEvent(1000, {}, 0),
  };
  StereoOutput out(32);
  ASSERT_EQ(render(32, out.list, link(events)), 0);
  // Nothing is written: the touched, non-finite and unknown-address events are all dropped, and
  // both values stay at zero.
  EXPECT_TRUE(plugin.writes.empty());
  EXPECT_EQ(plugin.params[0]->value.load(), 0.0f);
  EXPECT_EQ(plugin.params[1]->value.load(), 0.0f);
  // Four MIDI events survive: the oversized claim read as three bytes, the far-future time clamped
  // to 31, the far-past time clamped to 0, and the empty message with status 0.
  ASSERT_EQ(plugin.midi.size(), 4u);
  EXPECT_EQ(plugin.midi[0].value, 2);
  EXPECT_EQ(plugin.midi[1].offset, 31);
  EXPECT_EQ(plugin.midi[2].offset, 0);
  EXPECT_EQ(plugin.midi[3].status, 0);
}

TEST_F(EffectRenderBlockTest, TransportAndMusicalContextReachThePlugin) {
  ramps(16);
  StereoOutput out(16);
  render(16, out.list);
  EXPECT_EQ(plugin.tempo, 120.0);  // no musical context: the default stays
  EXPECT_EQ(plugin.playChanges, 0);

  std::uint32_t transport = TransportStateFlags::moving;
  // The callback reads transport on every call, so changing the captured variable changes what
  // later renders see.
  blocks.transportState = [&](std::uint32_t* flags, double*, double*, double*) {
    *flags = transport;
    return true;
  };
  blocks.musicalContext = [](double* tempo, double*, std::int64_t*, double* beat, std::int64_t*,
                             double*) {
    *tempo = 93.5;
    *beat = 17.25;
    return true;
  };
  render(16, out.list);
  EXPECT_TRUE(plugin.playing);
  EXPECT_EQ(plugin.tempo, 93.5);
  EXPECT_EQ(plugin.beatPosition, 17.25);
  // playChanges counts transitions, so the first render while moving counts one.
  EXPECT_EQ(plugin.playChanges, 1);

  transport = 0;  // stopped
  render(16, out.list);
  // Two stopped renders add only one change, because only a change of state is counted.
  render(16, out.list);
  EXPECT_FALSE(plugin.playing);
  EXPECT_EQ(plugin.playChanges, 2);

  blocks.musicalContext = [](double*, double*, std::int64_t*, double*, std::int64_t*, double*) {
    return false;  // nothing known this time
  };
  render(16, out.list);
  // A failed context query leaves the last known tempo in place.
  EXPECT_EQ(plugin.tempo, 93.5);
}

TEST_F(EffectRenderBlockTest, MidiOutputIsSentAfterTheBlockAndCleared) {
  ramps(64);
  MidiOutEvent note;
  note.message = MidiMessage(std::vector<std::uint8_t>{0x92, 64, 90}.data(), 3);
  note.frameOffset = 10;
  note.cable = 1;
  MidiOutEvent bend;
  bend.message = MidiMessage(std::vector<std::uint8_t>{0xE0, 0x00, 0x40}.data(), 3);
  bend.frameOffset = 63;
  plugin.toSend = {note, bend};

  std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> sent;
  std::vector<int> cables;
  blocks.midiOut = [&](std::int64_t time, std::uint8_t cable, std::size_t length,
                       const std::uint8_t* bytes) {
    sent.push_back({time, std::vector<std::uint8_t>(bytes, bytes + length)});
    cables.push_back(cable);
    return 0;
  };
  StereoOutput out(64);

  // No MIDI outputs: the queue stays for the plug-in.
  render(64, out.list, nullptr, 0, 2000.0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(plugin.midiOutQueue.size(), 2u);
  plugin.midiOutQueue.clear();

  // With one MIDI output, each queued event is sent at block start plus its frame offset on its
  // cable, e.g. 2000 + 10 = 2010 and 2000 + 63 = 2063, and the queue is then emptied.
  plugin.midiOutputs = 1;
  render(64, out.list, nullptr, 0, 2000.0);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, 2010);
  EXPECT_EQ(sent[0].second, (std::vector<std::uint8_t>{0x92, 64, 90}));
  EXPECT_EQ(cables[0], 1);
  EXPECT_EQ(sent[1].first, 2063);
  EXPECT_EQ(sent[1].second, (std::vector<std::uint8_t>{0xE0, 0x00, 0x40}));
  EXPECT_TRUE(plugin.midiOutQueue.empty());
}

TEST_F(EffectRenderBlockTest, PullFailuresLeaveTheOutputUntouched) {
  ramps(32);
  StereoOutput out(32);
  withPull = false;
  // Without a pull block an effect returns noConnection.
  EXPECT_EQ(render(32, out.list), AudioUnitStatus::noConnection);
  withPull = true;
  source.status = -1234;
  // The pull's own error status is returned unchanged.
  EXPECT_EQ(render(32, out.list), -1234);
  // Neither failure reaches the plug-in, and the -7 fill shows the host's buffers were never
  // written.
  EXPECT_EQ(plugin.blocks, 0);
  for (float s : out.left) ASSERT_EQ(s, -7.0f);
  for (float s : out.right) ASSERT_EQ(s, -7.0f);
  // More frames than the pull buffer holds are refused before any pull.
  source.status = 0;
  StereoOutput big(2048);
  EXPECT_EQ(render(2048, big.list), AudioUnitStatus::tooManyFramesToProcess);
  // The one counted pull is the failing one above; the oversized request adds none.
  EXPECT_EQ(source.pulls, 1);
}

TEST_F(EffectRenderBlockTest, ZeroFramesProcessAnEmptyBlock) {
  StereoOutput out(4);
  // Zero frames still call the plug-in once, leave interleaved empty and write nothing to the
  // host.
  ASSERT_EQ(render(0, out.list), 0);
  EXPECT_EQ(plugin.blocks, 1);
  EXPECT_TRUE(interleaved.empty());
  for (float s : out.left) ASSERT_EQ(s, -7.0f);
}

TEST_F(EffectRenderBlockTest, BrokenOutputListsAndBusNumbersAreRefusedOrBounded) {
  ramps(64);
  StereoOutput out(64);
  // Only buses 0 and 1 are accepted; 2 and -1 give invalidElement.
  EXPECT_EQ(render(64, out.list, nullptr, 2), AudioUnitStatus::invalidElement);
  EXPECT_EQ(render(64, out.list, nullptr, -1), AudioUnitStatus::invalidElement);
  AudioBufferList tooMany = out.list;
  // More buffers than an AudioBufferList can hold give invalidParameter.
  tooMany.numberBuffers = AudioBufferList::capacity + 1;
  EXPECT_EQ(render(64, tooMany), AudioUnitStatus::invalidParameter);
  // None of the refused calls reached the plug-in.
  EXPECT_EQ(plugin.blocks, 0);

  // A host buffer smaller than the block is filled only as far as it goes.
  std::vector<float> small(16, -7.0f);
  AudioBufferList shortList = out.list;
  // A byte size of 16 * 4 limits the copy into this buffer to 16 of the 64 frames.
  shortList.buffers[0] = {1, 16 * 4, small.data()};
  ASSERT_EQ(render(64, shortList), 0);
  EXPECT_EQ(small[15], source.left[15]);

  // Bus 1 is never processed: it gives the zeros of its last resizing.
  StereoOutput second(64);
  ASSERT_EQ(render(64, second.list, nullptr, 1), 0);
  for (float s : second.left) ASSERT_EQ(s, 0.0f);
  // Even when a larger block than it was sized for is asked of it.
  StereoOutput larger(128);
  ASSERT_EQ(render(128, larger.list, nullptr, 1), 0);
  for (float s : larger.right) ASSERT_EQ(s, 0.0f);
}

// A pulled channel without memory enters as silence, the other as it is;
// two output buffers at the same memory end up with the right channel, as
// when they are filled one after the other.
TEST_F(EffectRenderBlockTest, MissingInputChannelsAndSharedOutputMemory) {
  ramps(48);
  plugin.gain = 1.0f;
  const PullInputBlock leftOnly = [this](std::uint32_t*, const AudioTimeStamp*, std::uint32_t frames,
                                         std::int64_t, AudioBufferList* list) -> std::int32_t {
    auto* out = static_cast<float*>(list->buffers[0].data);
    for (std::uint32_t i = 0; i < frames; ++i) out[i] = source.left[i];
    // Clearing the second buffer's pointer leaves the right channel without memory.
    list->buffers[1].data = nullptr;
    return 0;
  };
  StereoOutput out(48);
  AudioTimeStamp time;
  std::uint32_t flags = 0;
  ASSERT_EQ(block()(&flags, &time, 48, 0, &out.list, nullptr, leftOnly), 0);
  for (std::uint32_t i = 0; i < 48; ++i) {
    ASSERT_EQ(out.left[i], source.left[i]);
    // The channel without memory is read as silence.
    ASSERT_EQ(out.right[i], 0.0f);
  }

  std::vector<float> shared(48, -7.0f);
  AudioBufferList same;
  same.numberBuffers = 2;
  same.buffers[0] = {1, 48 * 4, shared.data()};
  same.buffers[1] = {1, 48 * 4, shared.data()};
  ASSERT_EQ(render(48, same), 0);
  for (std::uint32_t i = 0; i < 48; ++i) ASSERT_EQ(shared[i], source.right[i]);
}

TEST_F(EffectRenderBlockTest, MonoInputFillsBothOutputs) {
  ramps(32);
  plugin.gain = 1.0f;
  // The host pulls one channel only.
  const PullInputBlock mono = [this](std::uint32_t*, const AudioTimeStamp*, std::uint32_t frames,
                                     std::int64_t, AudioBufferList* list) -> std::int32_t {
    // Reporting a single buffer makes the block pass one channel to the plug-in.
    list->numberBuffers = 1;
    auto* out = static_cast<float*>(list->buffers[0].data);
    for (std::uint32_t i = 0; i < frames; ++i) out[i] = source.left[i];
    return 0;
  };
  StereoOutput out(32);
  AudioTimeStamp time;
  std::uint32_t flags = 0;
  ASSERT_EQ(block()(&flags, &time, 32, 0, &out.list, nullptr, mono), 0);
  EXPECT_EQ(plugin.lastChannels, 1);
  for (std::uint32_t i = 0; i < 32; ++i) {
    ASSERT_EQ(out.left[i], source.left[i]);
    // The single channel is copied to both outputs.
    ASSERT_EQ(out.right[i], source.left[i]);
  }
}

TEST_F(EffectRenderBlockTest, RenderingAllocatesNothing) {
  ramps(1024);
  StereoOutput out(1024);
  std::vector<RenderEvent> events = {parameterEvent(1000, 0, 0.4f), midiEvent(1010, {0x90, 1, 2}),
                                     midiEvent(1020, {0xF0, 1, 2})};
  MidiOutEvent note;
  note.message = MidiMessage(std::vector<std::uint8_t>{0x90, 64, 90}.data(), 3);
  plugin.toSend = {note};
  plugin.midiOutputs = 1;
  int sent = 0;
  blocks.midiOut = [&](std::int64_t, std::uint8_t, std::size_t, const std::uint8_t*) {
    ++sent;
    return 0;
  };
  const PullInputBlock pull = source.block();
  EffectRenderBlock render = block();
  AudioTimeStamp time;
  time.sampleTime = 1000;
  std::uint32_t flags = 0;
  // The warm-up render lets any first-use growth happen before counting; clearing keeps the
  // recording vectors' capacity, so they do not grow during the counted renders.
  render(&flags, &time, 1024, 0, &out.list, link(events), pull);  // warm-up
  plugin.midi.clear();
  plugin.writes.clear();
  {
    testsupport::AllocationCounter counter;
    // 1024, 1 and 333 frames cover a full buffer, a single frame and an odd count.
    for (std::uint32_t frames : {1024u, 1u, 333u, 1024u})
      ASSERT_EQ(render(&flags, &time, frames, 0, &out.list, link(events), pull), 0);
    EXPECT_EQ(counter.count(), 0u);
  }
  // One note is sent per render: the warm-up plus four counted renders gives 5.
  EXPECT_EQ(sent, 5);
}

namespace {

// The same fixture with instrument set, so the block renders without pulling input.
class InstrumentRenderBlockTest : public EffectRenderBlockTest {
 protected:
  InstrumentRenderBlockTest() : EffectRenderBlockTest(true) {}
};

}  // namespace

TEST_F(InstrumentRenderBlockTest, ProcessesWithoutPullingAndLendsItsOwnMemory) {
  ramps(32);
  withPull = false;
  AudioBufferList out = emptyStereoList(32);
  ASSERT_EQ(render(32, out), 0);
  EXPECT_EQ(source.pulls, 0);
  EXPECT_EQ(plugin.blocks, 1);
  EXPECT_EQ(plugin.lastChannels, 2);
  // 32 stereo frames still fill 64 interleaved samples even though nothing was pulled.
  EXPECT_EQ(interleaved.size(), 64u);
  // The host's empty buffers receive the input bus's original memory.
  EXPECT_EQ(out.buffers[0].data, input.originalAudioBufferList->buffers[0].data);
}
