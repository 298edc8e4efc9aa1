/*
 * Tests the Plugin base class through FakePlugin. It checks the host defaults, a MIDI output queue
 * sized for one block, and parameters whose float or integer type follows the argument types. Host
 * writes through setParameter are stored unclamped, skipped while a parameter is touched, and
 * passed to hostParameterChanged. Editor writes through setParameterFromEditor ignore touched,
 * reject bad indices and non-finite values, and go to sendUpdatedParameterToHost. The
 * release/acquire pairing on value and touched is checked across threads. getPresetManager is
 * shown to create its manager once, and loadFromFile to hand the file's bytes, or none, to the
 * fake.
 */
#include "framework/core/Plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "FakePlugin.h"
#include "framework/core/Files.h"
#include "framework/core/PresetManager.h"
#include "support/AllocationCounter.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"

namespace {

// One call seen by a handler, kept so a test can check the order and arguments of the
// notifications.
struct HostWrite {
  unsigned index;
  float value;
};

// A plug-in with one float and one integer parameter that records what its
// host-parameter handler receives.
class ParameterFixture : public ::testing::Test {
 protected:
  // Float arguments make CRUSH type 0 and int arguments make scene type 1. The handler appends
  // each host write to writes, so writes lists what reached the handler.
  ParameterFixture() {
    plugin.addParameter("CRUSH", 0.0f, 0.0f, 1.0f, "");
    plugin.addParameter("scene", 0, 0, 7, "");
    plugin.hostParameterChanged = [this](unsigned index, float value) {
      writes.push_back({index, value});
    };
  }
  // Reads the stored value with the default (sequentially consistent) load. Only indices 0 and 1
  // exist in this fixture.
  float valueOf(unsigned index) { return plugin.params[index]->value.load(); }

  FakePlugin plugin;
  std::vector<HostWrite> writes;
};

}  // namespace

TEST(Plugin, StartsWithTheHostDefaults) {
  FakePlugin plugin;
  EXPECT_EQ(plugin.tempo, 120.0);
  EXPECT_EQ(plugin.beatPosition, 0.0);
  EXPECT_EQ(plugin.sampleRate, 48000.0);
  EXPECT_FALSE(plugin.playing);
  EXPECT_FALSE(plugin.renderCalled);
  EXPECT_TRUE(plugin.isRunning());
  EXPECT_FALSE(plugin.sendUpdatedParameterToHost);
  EXPECT_FALSE(plugin.hostParameterChanged);
  EXPECT_TRUE(plugin.midiOutQueue.empty());
  // The queue starts empty but can already hold 100 events. The next test relies on that to fill a
  // block without allocating.
  EXPECT_GE(plugin.midiOutQueue.capacity(), 100u);
  EXPECT_EQ(plugin.presetManager, nullptr);
  EXPECT_EQ(plugin.getNumOutputBusses(), 1);
  EXPECT_EQ(plugin.getNumMidiOutputs(), 0);
  EXPECT_EQ(plugin.getMidiOutputName(0), "");
  EXPECT_FALSE(plugin.wantsDictionarySerialization());
}

// The audio thread fills the queue during a block and the host drains it
// after: up to 100 events per block cost no allocation.
TEST(Plugin, MidiOutputQueueHoldsABlockWithoutAllocating) {
  FakePlugin plugin;
  const std::uint8_t noteOn[] = {0x91, 60, 90};
  const MidiMessage message(noteOn, 3);
  // Three blocks show that clear keeps the capacity: each refill of 100 events must still allocate
  // nothing.
  for (int block = 0; block < 3; ++block) {
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
      plugin.midiOutQueue.push_back({message, i, static_cast<std::uint8_t>(i % 2)});
    EXPECT_EQ(counter.count(), 0u) << "block " << block;
    ASSERT_EQ(plugin.midiOutQueue.size(), 100u);
    const MidiOutEvent& last = plugin.midiOutQueue.back();
    EXPECT_EQ(last.frameOffset, 99);
    EXPECT_EQ(last.cable, 1);
    EXPECT_EQ(last.message.toBytes(), (std::vector<std::uint8_t>{0x91, 60, 90}));
    plugin.midiOutQueue.clear();  // what the host does after sending them
  }
}

TEST_F(ParameterFixture, AddsFloatAndIntegerParameters) {
  ASSERT_EQ(plugin.params.size(), 2u);
  const PluginParameter& crush = *plugin.params[0];
  EXPECT_EQ(crush.name, "CRUSH");
  EXPECT_EQ(crush.type, 0);
  EXPECT_EQ(crush.defaultValue, 0.0f);
  EXPECT_EQ(crush.max, 1.0f);
  EXPECT_FALSE(crush.touched.load());
  const PluginParameter& scene = *plugin.params[1];
  EXPECT_EQ(scene.type, 1);
  EXPECT_EQ(scene.defaultValue, 0.0f);
  EXPECT_EQ(scene.min, 0.0f);
  EXPECT_EQ(scene.max, 7.0f);
  EXPECT_EQ(scene.value.load(), 0.0f);
  EXPECT_TRUE(scene.unit.empty());
  EXPECT_TRUE(scene.valueStrings.empty());
}

TEST(Plugin, AddParameterTakesAnyMixOfNumberTypes) {
  FakePlugin plugin;
  plugin.addParameter("double", 0.5, 0.0, 1.0, "");
  plugin.addParameter("mixed", 0.25, 0, 1, "");
  plugin.addParameter("long", 2L, 0, 7L, "");
  plugin.addParameter("float", 0.75f, 0.0f, 2.0f, "dB");
  plugin.addParameter("int", 3, 1, 5, "");
  struct Expected {
    int type;
    float defaultValue, min, max;
  };
  // Type 1 appears only where every argument is integral, as in the long and int rows. One
  // floating argument, as in "mixed" (0.25 with int bounds), gives type 0. Every value starts at
  // its default.
  const Expected expected[] = {
      {0, 0.5f, 0, 1}, {0, 0.25f, 0, 1}, {1, 2, 0, 7}, {0, 0.75f, 0, 2}, {1, 3, 1, 5}};
  ASSERT_EQ(plugin.params.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const PluginParameter& p = *plugin.params[i];
    EXPECT_EQ(p.type, expected[i].type) << p.name;
    EXPECT_EQ(p.defaultValue, expected[i].defaultValue) << p.name;
    EXPECT_EQ(p.value.load(), expected[i].defaultValue) << p.name;
    EXPECT_EQ(p.min, expected[i].min) << p.name;
    EXPECT_EQ(p.max, expected[i].max) << p.name;
  }
  EXPECT_EQ(plugin.params[3]->unit, "dB");
}

TEST_F(ParameterFixture, HostWritesGoThroughUnclampedAndReachTheHandler) {
  plugin.setParameter(0, 0.25f);
  plugin.setParameter(1, 9.0f);  // above max: stored as given
  // A value below min is also stored as given.
  plugin.setParameter(0, -3.0f);
  EXPECT_EQ(valueOf(0), -3.0f);
  EXPECT_EQ(valueOf(1), 9.0f);
  // All three writes reached the handler, including the out-of-range ones, in call order.
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1].index, 1u);
  EXPECT_EQ(writes[1].value, 9.0f);
}

TEST_F(ParameterFixture, UnknownIndicesAreIgnored) {
  // Indices from one past the end up to ~0u (the largest unsigned) must leave both parameters at 0
  // and never call the handler.
  for (unsigned index : {2u, 3u, 1000u, ~0u}) plugin.setParameter(index, 1.0f);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(valueOf(0), 0.0f);
  EXPECT_EQ(valueOf(1), 0.0f);
}

TEST_F(ParameterFixture, TouchedParameterIgnoresTheHostUntilReleased) {
  // While touched is true, setParameter leaves the value as it was and does not call the handler.
  plugin.params[0]->touched.store(true, std::memory_order_release);
  plugin.setParameter(0, 0.9f);
  EXPECT_EQ(valueOf(0), 0.0f);
  EXPECT_TRUE(writes.empty());
  // Other parameters are unaffected.
  plugin.setParameter(1, 3.0f);
  EXPECT_EQ(valueOf(1), 3.0f);

  plugin.params[0]->touched.store(false, std::memory_order_release);
  // Once touched is cleared the same write lands and is the second one recorded, after the index-1
  // write above.
  plugin.setParameter(0, 0.9f);
  EXPECT_EQ(valueOf(0), 0.9f);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].index, 0u);
}

TEST_F(ParameterFixture, HandlerIsOptional) {
  // With no handler set, a host write is still stored.
  plugin.hostParameterChanged = nullptr;
  plugin.setParameter(0, 0.5f);
  EXPECT_EQ(valueOf(0), 0.5f);
}

// A value published by a host write carries what the writer did before it:
// The editor's write lands even on a touched control and is passed to the
// host; the host's own handler is not called back.
TEST_F(ParameterFixture, EditorWritesStoreAndInformTheHost) {
  std::vector<HostWrite> toHost;
  plugin.sendUpdatedParameterToHost = [&toHost](unsigned index, float value) {
    toHost.push_back({index, value});
  };
  plugin.params[0]->touched.store(true, std::memory_order_release);
  // This lands although touched is true, unlike a host write.
  plugin.setParameterFromEditor(0, 0.75f);
  plugin.setParameterFromEditor(1, 4.0f);
  EXPECT_EQ(valueOf(0), 0.75f);
  EXPECT_EQ(valueOf(1), 4.0f);
  ASSERT_EQ(toHost.size(), 2u);
  EXPECT_EQ(toHost[0].index, 0u);
  EXPECT_EQ(toHost[0].value, 0.75f);
  EXPECT_EQ(toHost[1].index, 1u);
  EXPECT_EQ(toHost[1].value, 4.0f);
  // Editor writes go only to sendUpdatedParameterToHost, never back through hostParameterChanged.
  EXPECT_TRUE(writes.empty());

  // Bad input from the editor changes nothing and reaches no one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { unsigned index; float value; };
  // Indices past the end, NaN and ±infinity are all rejected: both values stay as they were and
  // the host callback gets no further call.
  for (Case c : {Case{2u, 0.5f}, Case{~0u, 0.5f}, Case{0u, nan}, Case{1u, inf}, Case{0u, -inf}})
    plugin.setParameterFromEditor(c.index, c.value);
  EXPECT_EQ(valueOf(0), 0.75f);
  EXPECT_EQ(valueOf(1), 4.0f);
  EXPECT_EQ(toHost.size(), 2u);
}

TEST_F(ParameterFixture, EditorWriteWithoutAHostIsReportedAndKept) {
  testsupport::LogCapture log;
  plugin.setParameterFromEditor(0, 0.5f);
  EXPECT_EQ(valueOf(0), 0.5f);
  // With no sendUpdatedParameterToHost set, the value is still stored and an error naming the
  // missing callback is logged.
  EXPECT_NE(log.text().find("error sendUpdatedParameterToHost not implemented"), std::string::npos);
}

// the release store in setParameter pairs with an acquire load of `value`.
TEST(Plugin, ParameterValuePublishesEarlierWrites) {
  FakePlugin plugin;
  plugin.addParameter("x", 0.0f, 0.0f, 1000.0f, "");
  constexpr int rounds = 2000;
  std::vector<int> payload(rounds + 1, 0);
  std::thread host([&] {
    for (int i = 1; i <= rounds; ++i) {
      // For any value the reader sees, it expects payload[value] == value × 7. For example, seeing
      // 5 must also show payload[5] as 35.
      payload[i] = i * 7;  // plain write, published by the store below
      plugin.setParameter(0, static_cast<float>(i));
    }
  });
  int seen = 0;
  bool consistent = true;
  // Busy-waits until the final value 2000 is seen. Values may be skipped, so the check runs only
  // when the value rises.
  while (seen < rounds) {
    const int now = static_cast<int>(plugin.params[0]->value.load(std::memory_order_acquire));
    if (now > seen) {
      consistent = consistent && payload[now] == now * 7;
      seen = now;
    }
  }
  host.join();
  EXPECT_TRUE(consistent);
}

// The user's gesture set on one thread gates host writes on another.
TEST(Plugin, TouchedFlagIsSeenByTheHostThread) {
  FakePlugin plugin;
  plugin.addParameter("x", 0.0f, 0.0f, 1.0f, "");
  std::atomic<int> calls{0};
  plugin.hostParameterChanged = [&](unsigned, float) { ++calls; };
  plugin.params[0]->touched.store(true, std::memory_order_release);
  // A thousand host writes from another thread must all be stopped by the flag stored with release
  // before the thread started.
  std::thread host([&] {
    for (int i = 0; i < 1000; ++i) plugin.setParameter(0, 1.0f);
  });
  host.join();
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(plugin.params[0]->value.load(std::memory_order_acquire), 0.0f);
}

TEST(Plugin, PresetManagerIsCreatedOnceForThePlugin) {
  testsupport::TempDocumentsFolder docs;
  testsupport::TempDataFolder data;
  FakePlugin plugin;
  testsupport::LogCapture quiet;
  // The first call creates the manager and the second returns the same pointer. It is also kept in
  // presetManager and points back at its plugin.
  const auto first = plugin.getPresetManager();
  const auto second = plugin.getPresetManager();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, plugin.presetManager);
  EXPECT_EQ(first->plugin, &plugin);
}

TEST(Plugin, LoadFromFileHandsTheBytesToDeserialize) {
  testsupport::TempFolder folder;
  FakePlugin plugin;
  // The bytes include a NUL and 0xFF, so the read must be binary and length-based rather than stop
  // at a zero.
  const std::vector<std::uint8_t> bytes = {'{', 0, '\n', ' ', 0xFF, '}'};
  ASSERT_TRUE(writeFile(folder.path() + "/state", bytes));
  plugin.loadFromFile(folder.path() + "/state");
  ASSERT_EQ(plugin.received.size(), 1u);
  EXPECT_EQ(plugin.received[0], bytes);
}

TEST(Plugin, LoadFromAMissingFileHandsOverNoBytes) {
  testsupport::TempFolder folder;
  FakePlugin plugin;
  // Captures file descriptor 1, standard output, where the open failure is printed as "cannot open
  // file" with the system's reason.
  testsupport::StreamCapture out(1);
  plugin.loadFromFile(folder.path() + "/missing");
  EXPECT_EQ(out.text(), "cannot open file " + folder.path() + "/missing: " + std::strerror(ENOENT) + "\n");
  // The fake is still called once, with an empty vector, so deserialize runs even for a missing
  // file.
  ASSERT_EQ(plugin.received.size(), 1u);
  EXPECT_TRUE(plugin.received[0].empty());
}
