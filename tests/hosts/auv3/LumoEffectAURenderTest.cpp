/*
 * Drives LumoEffectAU through the render block a host would call. Input is a 48 kHz stereo sine,
 * and host callbacks report tempo, beat and transport; the tests check what reaches the
 * TarvoFXEngine behind it. Blocks only render after allocateRenderResources, and the fixture's
 * render helper advances a running sample position so successive calls form one continuous
 * timeline. The tests cover status codes, transport and musical context, parameter events,
 * rendering without allocation, refused channel layouts and out-of-tree addresses. The last checks
 * that reallocating restarts the sound exactly as a new unit would play it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "RenderTestHost.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "support/AllocationCounter.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

using namespace rendertest;

namespace {

// The unit with the real engine, rendered through the block a host gets.
class LumoEffectAURenderTest : public ::testing::Test {
 protected:
  // Both busses are set to 48 kHz stereo so that a later allocation accepts the layout. The host
  // callbacks capture this, so a test steers them by changing moving, hostTempo and hostBeat
  // between blocks.
  LumoEffectAURenderTest() : unit(LumoEffectAU::extensionDescription()) {
    unit.outputBusses().at(0)->setFormat(AudioFormat::standard(48000, 2));
    unit.inputBusses().at(0)->setFormat(AudioFormat::standard(48000, 2));
    // Only the flags output is written; the other transport values are left as passed, and the
    // callback returns true on every call.
    unit.transportStateBlock = [this](std::uint32_t* flags, double*, double*, double*) {
      *flags = moving ? TransportStateFlags::moving : 0;
      return true;
    };
    unit.musicalContextBlock = [this](double* tempo, double*, std::int64_t*, double* beat,
                                      std::int64_t*, double*) {
      *tempo = hostTempo;
      *beat = hostBeat;
      return true;
    };
    // 1024 frames, the unit's largest block, so every render size used here has source samples.
    // Left is 0.25·sin(0.05·i) and right is 0.25·cos(0.031·i); for example left[100] = 0.25·sin(5)
    // ≈ −0.24.
    source.left.assign(1024, 0.0f);
    source.right.assign(1024, 0.0f);
    for (size_t i = 0; i < 1024; ++i) {
      source.left[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
      source.right[i] = 0.25f * std::cos(0.031f * static_cast<float>(i));
    }
  }

  // Stamps the block with the running position, then advances it by frames, so two 256-frame calls
  // start at samples 0 and 256. Flags start at zero on each call, and the fixture's pull block
  // supplies the input.
  std::int32_t render(const RenderBlock& block, std::uint32_t frames, AudioBufferList& out,
                      const RenderEvent* events = nullptr) {
    AudioTimeStamp time;
    time.sampleTime = position;
    position += frames;
    std::uint32_t flags = 0;
    return block(&flags, &time, frames, 0, &out, events, pull);
  }

  testsupport::TempDataFolder data;  // no factory presets: the default preset
  testsupport::TempDocumentsFolder documents;
  LumoEffectAU unit;
  StereoSource source;
  // Members are initialised in declaration order, so source is constructed before block() is
  // called on it here; declaring pull above source would break that.
  PullInputBlock pull = source.block();
  bool moving = true;
  double hostTempo = 96, hostBeat = 8;
  // Sample time of the next call made through render; only render advances it.
  double position = 0;
};

}  // namespace

// The same block object is checked per call: 64 frames before allocating gives uninitialized, 1025
// after allocating exceeds the 1024 limit, and exactly 1024 succeeds. After release it returns
// uninitialized again.
TEST_F(LumoEffectAURenderTest, TheHostsBlockChecksResourcesAndBlockSize) {
  // 1025 frames, so the output list itself never limits the frame count under test.
  StereoOutput out(1025);
  RenderBlock block = unit.renderBlock();
  EXPECT_EQ(render(block, 64, out.list), AudioUnitStatus::uninitialized);
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  block = unit.renderBlock();
  EXPECT_EQ(render(block, 1025, out.list), AudioUnitStatus::tooManyFramesToProcess);
  EXPECT_EQ(render(block, 1024, out.list), 0);
  unit.deallocateRenderResources();
  EXPECT_EQ(render(block, 64, out.list), AudioUnitStatus::uninitialized);
}

TEST_F(LumoEffectAURenderTest, TransportTempoAndBeatReachTheEngine) {
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  const RenderBlock block = unit.renderBlock();
  StereoOutput out(256);
  // A single 256-frame block is enough for the transport and musical-context callbacks to be read
  // and copied into the plugin.
  ASSERT_EQ(render(block, 256, out.list), 0);
  Plugin& plugin = *unit.getPlugin();
  EXPECT_TRUE(plugin.playing);
  EXPECT_EQ(plugin.tempo, 96.0);
  EXPECT_EQ(plugin.beatPosition, 8.0);
  EXPECT_EQ(plugin.sampleRate, 48000.0);
  // The engine keeps its own float copy of the tempo in its settings, taken from the host's 96.
  EXPECT_EQ(static_cast<TarvoFXEngine&>(plugin).settings.tempo, 96.0f);
  // Transport is read again on every block, so clearing moving stops playing on the very next
  // call.
  moving = false;
  ASSERT_EQ(render(block, 256, out.list), 0);
  EXPECT_FALSE(plugin.playing);
}

TEST_F(LumoEffectAURenderTest, ParameterEventsSetTheSceneBeforeTheBlock) {
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  const RenderBlock block = unit.renderBlock();
  // The ramp on address 4 and the plain write on address 19 both land before the block renders.
  // They write scene 0, and address 19 maps to that scene's volume.
  std::vector<RenderEvent> events = {parameterEvent(0, 4, 0.8f, RenderEventType::parameterRamp),
                                     parameterEvent(10, 19, 0.5f)};
  StereoOutput out(256);
  ASSERT_EQ(render(block, 256, out.list, link(events)), 0);
  auto& engine = static_cast<TarvoFXEngine&>(*unit.getPlugin());
  EXPECT_EQ(engine.settings.preset.scenes[0].values[4], 0.8f);
  EXPECT_EQ(engine.settings.preset.scenes[0].volume, 0.5f);
  // The value written through a render event also shows in the tree, not only in the engine.
  EXPECT_EQ(unit.parameterTree()->parameterWithAddress(4)->value(), 0.8f);
}

TEST_F(LumoEffectAURenderTest, RenderingTheEngineAllocatesNothing) {
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  const RenderBlock block = unit.renderBlock();
  // Parameter writes, including 18 = 2.0 which switches scene, plus two MIDI events, are replayed
  // on every block. That way the check covers event handling as well as audio.
  std::vector<RenderEvent> events = {parameterEvent(0, 4, 0.7f), parameterEvent(0, 18, 2.0f),
                                     parameterEvent(0, 16, 0.2f), midiEvent(5, {0x90, 60, 100}),
                                     midiEvent(6, {0xF0, 0x7E, 0x7F})};
  StereoOutput out(1024);
  AudioBufferList inPlace = emptyStereoList(1024);
  // This first render happens before the counter exists, so no allocation in the first block is
  // counted.
  ASSERT_EQ(render(block, 1024, out.list, link(events)), 0);  // warm-up
  testsupport::AllocationCounter counter;
  // Sizes include an odd and a single-frame block. Each size is rendered once into the output
  // buffers and once into the list from emptyStereoList.
  for (std::uint32_t frames : {1024u, 17u, 512u, 1u}) {
    ASSERT_EQ(render(block, frames, out.list, link(events)), 0);
    inPlace = emptyStereoList(frames);
    ASSERT_EQ(render(block, frames, inPlace, link(events)), 0);
  }
  EXPECT_EQ(counter.count(), 0u);
  // Finite output shows the counted renders still produced real samples, with no NaN or infinity.
  for (float s : out.left) ASSERT_TRUE(std::isfinite(s));
}

// A host that hands over a list of more channels than the engine processes
// gets silence and an error, never the last block again.
TEST_F(LumoEffectAURenderTest, ALayoutTheEngineCannotProcessNeverReplaysAnEarlierBlock) {
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  const RenderBlock block = unit.renderBlock();
  StereoOutput out(256);
  // Eight blocks give the sine time to build, so a sample inside the block is clearly nonzero
  // before the failing call.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(render(block, 256, out.list), 0);
  ASSERT_GT(std::fabs(out.left[100]), 0.01f);  // the stereo sine plays

  std::vector<float> third(256, 0.0f);
  // Reports three buffers: two zeroed channels plus a third whose byte size is frames × 4, one
  // float per frame. The engine therefore receives more channels than it processes.
  const PullInputBlock threeChannels = [&](std::uint32_t*, const AudioTimeStamp*,
                                           std::uint32_t frames, std::int64_t,
                                           AudioBufferList* list) -> std::int32_t {
    list->numberBuffers = 3;
    list->buffers[2] = {1, frames * 4, third.data()};
    for (std::uint32_t c = 0; c < 2; ++c)
      std::fill_n(static_cast<float*>(list->buffers[c].data), frames, 0.0f);
    return 0;
  };
  StereoOutput next(256);
  AudioTimeStamp time;
  time.sampleTime = position;
  std::uint32_t flags = 0;
  // Called directly rather than through render, so position is not advanced; the status must be
  // formatNotSupported.
  EXPECT_EQ(block(&flags, &time, 256, 0, &next.list, nullptr, threeChannels),
            AudioUnitStatus::formatNotSupported);
  // Every sample of both output channels must be silent, with nothing left of the sine that played
  // before.
  for (float s : next.left) ASSERT_EQ(s, 0.0f);
  for (float s : next.right) ASSERT_EQ(s, 0.0f);
}

TEST_F(LumoEffectAURenderTest, EventsForAddressesTheTreeDoesNotHoldAreRefused) {
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  const RenderBlock block = unit.renderBlock();
  auto& engine = static_cast<TarvoFXEngine&>(*unit.getPlugin());
  const float x = engine.settings.preset.x;
  std::vector<RenderEvent> events = {parameterEvent(0, (1ull << 32) + 16, 0.9f),
                                     parameterEvent(0, 20, 0.9f),
                                     parameterEvent(0, 19, 5.0f)};
  StereoOutput out(256);
  ASSERT_EQ(render(block, 256, out.list, link(events)), 0);
  EXPECT_EQ(engine.settings.preset.x, x);
  EXPECT_EQ(engine.params[16]->value.load(), x);
  EXPECT_EQ(unit.parameterTree()->parameterWithAddress(19)->value(), 1.0f);
}

// Allocating the render resources again between blocks (a host switching
// the unit off and on, or changing its buffer size) starts the sound anew:
// from then on the unit plays, sample for sample, what a new unit allocated
// at that block plays with the same parameters, every effect on. (The
// warm-up that allocating also makes changes no sample of its own:
// TarvoFXEngineReset.PrepareToPlayChangesNoSample.)
TEST_F(LumoEffectAURenderTest, AllocatingAgainPlaysAsANewUnit) {
  // Effects 0 to 15 are all switched on, effect 7 at 0.25 and the others at 1.0. allOnAgain is a
  // separate copy, so the fresh unit gets its own event list.
  std::vector<RenderEvent> allOn, allOnAgain;
  for (std::uint64_t effect = 0; effect < 16; ++effect)
    allOn.push_back(parameterEvent(0, effect, effect == 7 ? 0.25f : 1.0f));
  allOnAgain = allOn;
  ASSERT_TRUE(unit.allocateRenderResources(nullptr));
  RenderBlock reallocated = unit.renderBlock();
  std::unique_ptr<LumoEffectAU> fresh;
  RenderBlock freshBlock;
  StereoOutput a(256), b(256);
  // Sixty blocks of 256 frames. At blocks 5, 25 and 45 the unit is deallocated and allocated
  // again, and a brand-new unit is built and allocated beside it.
  for (int i = 0; i < 60; ++i) {
    const RenderEvent* freshEvents = nullptr;
    if (i % 20 == 5) {
      unit.deallocateRenderResources();
      ASSERT_TRUE(unit.allocateRenderResources(nullptr));
      reallocated = unit.renderBlock();
      fresh = std::make_unique<LumoEffectAU>(LumoEffectAU::extensionDescription());
      fresh->outputBusses().at(0)->setFormat(AudioFormat::standard(48000, 2));
      fresh->inputBusses().at(0)->setFormat(AudioFormat::standard(48000, 2));
      // The fresh unit shares the fixture's host callbacks, so both units read the same transport,
      // tempo and beat.
      fresh->transportStateBlock = unit.transportStateBlock;
      fresh->musicalContextBlock = unit.musicalContextBlock;
      ASSERT_TRUE(fresh->allocateRenderResources(nullptr));
      freshBlock = fresh->renderBlock();
      // The fresh unit gets the events only in the block that creates it; these are the same
      // settings the reallocated unit has kept since block 0.
      freshEvents = link(allOnAgain);
    }
    AudioTimeStamp time;
    // Both units get the same sample time, 256 × i, and the same pull block, so each is fed
    // identical input at identical times.
    time.sampleTime = 256.0 * i;
    std::uint32_t flags = 0;
    const RenderEvent* events = i == 0 ? link(allOn) : nullptr;
    ASSERT_EQ(reallocated(&flags, &time, 256, 0, &a.list, events, pull), 0);
    // Comparison starts at block 5, once a fresh unit exists; from then on every frame of both
    // channels must match exactly.
    if (!fresh) continue;
    ASSERT_EQ(freshBlock(&flags, &time, 256, 0, &b.list, freshEvents, pull), 0);
    for (size_t f = 0; f < 256; ++f) {
      ASSERT_EQ(a.left[f], b.left[f]) << "block " << i << " frame " << f;
      ASSERT_EQ(a.right[f], b.right[f]) << "block " << i << " frame " << f;
    }
  }
}
