#include "hosts/auv3/Lv2Effect.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Uris.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace {

// The binding driven directly, as the LV2 entry points drive it, with a URI
// table and an atom sequence of the test's own.
class Lv2EffectTest : public ::testing::Test {
 protected:
  Lv2EffectTest() {
    map.handle = this;
    map.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2EffectTest*>(h)->id(uri); };
    urids = Lv2Effect::Urids::mapAll([this](const char* uri) { return id(uri); });
    lv2_atom_forge_init(&forge, &map);
    effect = std::make_unique<Lv2Effect>(48000, urids);
    const auto& tree = effect->audioUnit()->parameterTree()->allParameters();
    for (std::uint32_t i = 0; i < Lv2Effect::kParameterPorts; ++i) {
      controls[i] = tree[i]->value();
      effect->connectPort(i, &controls[i]);
    }
    effect->connectPort(Lv2Effect::kAudioInLeft, in.data());
    effect->connectPort(Lv2Effect::kAudioInRight, in.data());
    effect->connectPort(Lv2Effect::kAudioOutLeft, left.data());
    effect->connectPort(Lv2Effect::kAudioOutRight, right.data());
    effect->connectPort(Lv2Effect::kEvents, sequence.data());
    EXPECT_TRUE(effect->activate());
    beginEvents();
  }

  LV2_URID id(const char* uri) {
    for (std::size_t i = 0; i < uris.size(); ++i)
      if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
  }

  void beginEvents() {
    lv2_atom_forge_set_buffer(&forge, sequence.data(), sequence.size());
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
  }

  void position(std::int64_t at, float bpm, float speed, std::int64_t bar, float barBeat) {
    lv2_atom_forge_frame_time(&forge, at);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, urids.timePosition);
    lv2_atom_forge_key(&forge, urids.timeBeatsPerMinute);
    lv2_atom_forge_float(&forge, bpm);
    lv2_atom_forge_key(&forge, urids.timeSpeed);
    lv2_atom_forge_float(&forge, speed);
    lv2_atom_forge_key(&forge, urids.timeBar);
    lv2_atom_forge_long(&forge, bar);
    lv2_atom_forge_key(&forge, urids.timeBarBeat);
    lv2_atom_forge_float(&forge, barBeat);
    lv2_atom_forge_pop(&forge, &object);
  }

  void run(std::uint32_t frames) {
    effect->run(frames);
    beginEvents();
  }

  TarvoFXEngine& engine() { return static_cast<TarvoFXEngine&>(*effect->audioUnit()->getPlugin()); }
  TFXScene& liveScene() { return engine().settings.preset.scenes[engine().settings.preset.currScene]; }

  testsupport::TempDataFolder data;  // no factory presets: the default preset
  testsupport::TempDocumentsFolder documents;
  std::vector<std::string> uris;
  LV2_URID_Map map{};
  Lv2Effect::Urids urids;
  LV2_Atom_Forge forge{};
  LV2_Atom_Forge_Frame frame{};
  alignas(8) std::array<std::uint8_t, 4096> sequence{};
  std::array<float, Lv2Effect::kParameterPorts> controls{};
  std::vector<float> in = std::vector<float>(1024, 0.0f);
  std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);
  std::unique_ptr<Lv2Effect> effect;
};

}  // namespace

// A position holds from its frame: the unit renders up to it with the old
// transport, then with the host's tempo, play state and beat.
TEST_F(Lv2EffectTest, TimePositionDrivesTempoAndTransportFromItsFrame) {
  position(100, 90.0f, 0.0f, 2, 1.5f);
  run(256);
  EXPECT_EQ(engine().tempo, 90.0);
  EXPECT_FALSE(engine().playing);
  EXPECT_EQ(engine().beatPosition, 2 * 4 + 1.5);  // stopped: the beat stays

  position(0, 140.0f, 1.0f, 0, 0.0f);
  run(256);
  EXPECT_TRUE(engine().playing);
  EXPECT_EQ(engine().beatPosition, 0.0);
  run(256);  // the beat moves on with the frames at the host's tempo
  EXPECT_DOUBLE_EQ(engine().beatPosition, 256.0 / 48000.0 * 140.0 / 60.0);
}

// Port values reach the unit as host writes when they change, and only
// then: a value the editor set meanwhile is not overwritten by a port that
// stayed put. After a state load the ports' values are taken as they stand.
TEST_F(Lv2EffectTest, ControlPortsWriteOnlyWhenTheyChange) {
  controls[10] = 0.6f;  // DUB
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.6f);
  liveScene().values[10] = 0.3f;  // the editor's slider
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.3f);
  controls[10] = 0.7f;
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.7f);

  TFXPreset loaded("Loaded");
  loaded.scenes[0].values[10] = 0.2f;
  std::vector<std::uint8_t> bytes;
  loaded.serialize(bytes);
  effect->restoreDocument(bytes.data(), bytes.size());
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.2f);
  controls[10] = 0.8f;
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.8f);
}

// A port that moves from 0 to -0, or that the host disconnects, is no
// change: what the editor set stays until the port really moves.
TEST_F(Lv2EffectTest, SignedZerosAndDisconnectedPortsChangeNothing) {
  controls[10] = 0.0f;  // DUB
  run(64);
  liveScene().values[10] = 0.3f;  // the editor's slider
  controls[10] = -0.0f;
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.3f);
  effect->connectPort(10, nullptr);
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.3f);
  controls[10] = 0.9f;
  effect->connectPort(10, &controls[10]);
  run(64);
  EXPECT_EQ(liveScene().values[10], 0.9f);
}

// Hosts may hand one buffer as an input and an output: the plug-in reads
// the host's input where it lies, and in place it sounds as apart.
TEST_F(Lv2EffectTest, InPlaceBuffersSoundAsSeparateOnes) {
  Lv2Effect inPlace(48000, urids);
  std::array<float, Lv2Effect::kParameterPorts> placeControls{};
  controls[2] = 0.6f;   // COMB
  controls[10] = 0.8f;  // DUB: the output carries earlier input
  for (std::uint32_t i = 0; i < Lv2Effect::kParameterPorts; ++i) {
    placeControls[i] = controls[i];
    inPlace.connectPort(i, &placeControls[i]);
  }
  std::vector<float> l(1024), r(1024);
  inPlace.connectPort(Lv2Effect::kAudioInLeft, l.data());
  inPlace.connectPort(Lv2Effect::kAudioInRight, r.data());
  inPlace.connectPort(Lv2Effect::kAudioOutLeft, l.data());
  inPlace.connectPort(Lv2Effect::kAudioOutRight, r.data());
  ASSERT_TRUE(inPlace.activate());
  std::uint32_t state = 12345;
  float level = 0;
  for (int b = 0; b < 20; ++b) {
    for (float& s : in) {
      state = state * 1664525u + 1013904223u;
      s = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    std::copy(in.begin(), in.end(), l.begin());
    std::copy(in.begin(), in.end(), r.begin());
    run(1024);
    inPlace.run(1024);
    for (std::size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(l[i], left[i]) << "block " << b << " frame " << i;
      ASSERT_EQ(r[i], right[i]) << "block " << b << " frame " << i;
      level = std::max(level, std::fabs(left[i] - in[i]));
    }
  }
  EXPECT_GT(level, 0.01f);  // the effects were doing something
}

TEST_F(Lv2EffectTest, TheStateIsThePresetDocument) {
  controls[4] = 0.4f;
  run(64);
  const std::vector<std::uint8_t> document = effect->stateDocument();
  TFXPreset read;
  std::vector<std::uint8_t> copy = document;
  ASSERT_TRUE(read.deserialize(copy));
  EXPECT_EQ(read.scenes[0].values[4], 0.4f);
}

// The port record saved with a state is outside input when it comes back:
// exactly twenty finite numbers, or nothing is taken.
TEST(Lv2Effect, PortRecordsAreReadOnlyWhenWhole) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += std::to_string(i) + ".25 ";
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {{twenty, true},
                        {twenty + "\n", true},
                        {twenty + "1", false},
                        {twenty.substr(0, twenty.rfind("19.25")), false},
                        {"nan " + twenty.substr(5), false},
                        {"inf " + twenty.substr(5), false},
                        {"x " + twenty.substr(5), false},
                        {twenty + std::string(1, '\0') + "7", false},
                        {"", false}};
  for (const Case& c : cases) {
    float values[Lv2Effect::kParameterPorts];
    std::fill(std::begin(values), std::end(values), -1.0f);
    EXPECT_EQ(Lv2Effect::parsePortRecord(c.text, values), c.accepted) << c.text;
    EXPECT_EQ(values[19], c.accepted ? 19.25f : -1.0f) << c.text;
  }
}
