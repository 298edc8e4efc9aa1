// The plug-in's control ports in a host's session, loaded through lilv as
// hosts load it: a port takes effect when the host changes it, a scene
// written with amounts takes them, and a restored state is never overwritten
// by the port values the host restores with it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LilvHost.h"
#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Description.h"
#include "hosts/auv3/Lv2Effect.h"
#include "support/TempDocumentsFolder.h"

using namespace lilvhost;

namespace {

constexpr std::uint32_t kScenePort = 18, kVolumePort = 19, kXPort = 16, kYPort = 17;

// Eight scenes whose every amount and volume differ from each other's.
TFXPreset distinctScenes(int current) {
  TFXPreset p("Session");
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 16; ++i) p.scenes[k].values[i] = 0.005f * static_cast<float>(k * 16 + i + 1);
    p.scenes[k].volume = 0.5f + 0.05f * static_cast<float>(k);
  }
  p.currScene = current;
  return p;
}

// A float as a text that reads back as the same float.
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

std::string escaped(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t c : bytes) {
    if (c == '"' || c == '\\') text += '\\';
    text += static_cast<char>(c);
  }
  return text;
}

// A saved state as a host keeps it: the document, optionally the port record
// the plug-in saves with it, and the host's port values (by parameter index).
LilvState* savedState(const TFXPreset& preset, const std::vector<std::pair<int, float>>& ports,
                      const std::string& record = {}) {
  std::vector<std::uint8_t> bytes;
  preset.serialize(bytes);
  std::string text =
      "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
      "<urn:test:session> a pset:Preset ;\n"
      "  lv2:appliesTo <urn:tarvofx:auv3> ;\n";
  LumoEffectAU unit(LumoEffectAU::extensionDescription());
  const auto& tree = unit.parameterTree()->allParameters();
  for (const auto& [index, value] : ports)
    text += "  lv2:port [ lv2:symbol \"" + lv2description::portSymbol(tree[static_cast<size_t>(index)]->displayName()) +
            "\" ; pset:value " + number(value) + " ] ;\n";
  text += "  state:state [ <urn:tarvofx:auv3#document> \"" + escaped(bytes) + "\"";
  if (!record.empty()) text += " ; <urn:tarvofx:auv3#ports> \"" + record + "\"";
  text += " ] .\n";
  World& w = World::get();
  return lilv_state_new_from_string(w.world, w.urids.map(), text.c_str());
}

class Lv2SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(World::get().plugin, nullptr) << "the bundle is not in " TARVO_BINARY_DIR; }

  static TarvoFXEngine& engineOf(Instance& instance) {
    auto* effect = static_cast<Lv2Effect*>(lilv_instance_get_handle(instance.get()));
    return dynamic_cast<TarvoFXEngine&>(*effect->audioUnit()->getPlugin());
  }
  // A running instance with `state` restored before activation, as a host
  // opens a session.
  static void open(Instance& instance, LilvState* state) {
    ASSERT_NE(state, nullptr);
    instance.open(state, false);
    lilv_state_free(state);
  }
  static void expectScenes(const TFXPreset& live, const TFXPreset& expected) {
    for (int k = 0; k < 8; ++k) {
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(live.scenes[k].values[i], expected.scenes[k].values[i]) << "scene " << k << " effect " << i;
      EXPECT_EQ(live.scenes[k].volume, expected.scenes[k].volume) << "scene " << k;
    }
  }

  testsupport::TempDocumentsFolder documents;
};

}  // namespace

// A state's ports may show another scene than the one the state plays (the
// host changed the scene, its amount ports kept the old values): opening it
// changes no scene, with the plug-in's port record and without.
TEST_F(Lv2SessionTest, StalePortsRestoredWithAStateChangeNothing) {
  const TFXPreset session = distinctScenes(3);
  std::vector<std::pair<int, float>> stale;
  for (int i = 0; i < 16; ++i) stale.emplace_back(i, session.scenes[0].values[i]);
  stale.emplace_back(kScenePort, 3.0f);
  stale.emplace_back(kVolumePort, 0.9f);
  std::string record;
  for (int i = 0; i < 20; ++i) {
    float v = i < 16 ? session.scenes[0].values[i] : 0.5f;
    if (i == kScenePort) v = 3;
    if (i == kVolumePort) v = 0.9f;
    if (i > 0) record += ' ';
    record += number(v);
  }
  for (const bool withRecord : {true, false}) {
    SCOPED_TRACE(withRecord ? "with the port record" : "without it");
    Instance instance;
    open(instance, savedState(session, stale, withRecord ? record : std::string()));
    EXPECT_EQ(instance.controls[0], session.scenes[0].values[0]) << "the host restored its ports";
    for (int block = 0; block < 3; ++block) instance.run(128);
    const TFXPreset& live = engineOf(instance).settings.preset;
    EXPECT_EQ(live.currScene, 3);
    expectScenes(live, session);
  }
}

// Restore, then the host writes "scene" before the first block: that scene
// plays, and nothing stored changes.
TEST_F(Lv2SessionTest, ASceneWrittenAfterARestoreBeforeTheFirstBlockPlays) {
  const TFXPreset session = distinctScenes(1);
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "restored into a running instance" : "restored before activation");
    Instance instance;
    instance.connectAll();
    if (active) {
      instance.activate();
      instance.run(64);
    }
    LilvState* state = savedState(session, {{kScenePort, 1.0f}});
    ASSERT_NE(state, nullptr);
    instance.restoreState(state);
    lilv_state_free(state);
    if (!active) instance.activate();
    instance.controls[kScenePort] = 4.0f;
    instance.run(64);
    TarvoFXEngine& engine = engineOf(instance);
    EXPECT_EQ(engine.settings.preset.currScene, 4);
    expectScenes(engine.settings.preset, session);
    EXPECT_EQ(engine.params[0]->value.load(), session.scenes[4].values[0]);
  }
}

// "scene" and amounts written in one block: the amounts go into the new
// scene, whatever their port order; the old scene keeps its own.
TEST_F(Lv2SessionTest, AmountsWrittenWithASceneLandInThatScene) {
  const TFXPreset session = distinctScenes(0);
  Instance instance;
  open(instance, savedState(session, {}));
  instance.run(64);
  instance.controls[0] = 0.9f;   // CRUSH
  instance.controls[kVolumePort] = 0.3f;
  instance.controls[kScenePort] = 2.0f;
  instance.run(64);
  const TFXPreset& live = engineOf(instance).settings.preset;
  EXPECT_EQ(live.currScene, 2);
  EXPECT_EQ(live.scenes[2].values[0], 0.9f);
  EXPECT_EQ(live.scenes[2].volume, 0.3f);
  EXPECT_EQ(live.scenes[0].values[0], session.scenes[0].values[0]);
  EXPECT_EQ(live.scenes[0].volume, session.scenes[0].volume);
}

// x or y takes the unit into the XY mix; a later "scene" takes it out again,
// in a later block or the same one, and amounts written after it are played.
TEST_F(Lv2SessionTest, SceneAfterXYPlaysTheScene) {
  const TFXPreset session = distinctScenes(0);
  Instance instance;
  open(instance, savedState(session, {}));
  instance.run(64);
  TarvoFXEngine& engine = engineOf(instance);
  instance.controls[kXPort] = 0.1f;
  instance.run(64);
  ASSERT_EQ(engine.settings.preset.currScene, TFXPreset::kXYScene);
  instance.controls[kScenePort] = 5.0f;
  instance.run(64);
  EXPECT_EQ(engine.settings.preset.currScene, 5);
  instance.controls[3] = 0.77f;
  instance.run(64);
  EXPECT_EQ(engine.settings.preset.scenes[5].values[3], 0.77f);

  instance.controls[kYPort] = 0.9f;
  instance.controls[kScenePort] = 6.0f;
  instance.run(64);
  EXPECT_EQ(engine.settings.preset.currScene, 6);
}

// The parameter tree shows what the engine plays after a host's scene and XY
// writes: all twenty values.
TEST_F(Lv2SessionTest, TheParameterTreeShowsWhatPlays) {
  const TFXPreset session = distinctScenes(0);
  Instance instance;
  open(instance, savedState(session, {}));
  instance.run(64);
  TarvoFXEngine& engine = engineOf(instance);
  auto* effect = static_cast<Lv2Effect*>(lilv_instance_get_handle(instance.get()));
  auto tree = effect->audioUnit()->parameterTree();
  auto expectTree = [&](const char* what) {
    SCOPED_TRACE(what);
    const TFXPreset& live = engine.settings.preset;
    const TFXScene& playing = live.scenes[live.currScene];
    for (std::uint64_t i = 0; i < 16; ++i) EXPECT_EQ(tree->parameterWithAddress(i)->value(), playing.values[i]) << i;
    EXPECT_EQ(tree->parameterWithAddress(kXPort)->value(), live.x);
    EXPECT_EQ(tree->parameterWithAddress(kYPort)->value(), live.y);
    EXPECT_EQ(tree->parameterWithAddress(kVolumePort)->value(), playing.volume);
  };
  instance.controls[kScenePort] = 6.0f;
  instance.run(64);
  ASSERT_EQ(engine.settings.preset.currScene, 6);
  expectTree("scene = 6");
  EXPECT_EQ(tree->parameterWithAddress(kScenePort)->value(), 6.0f);
  instance.controls[kXPort] = 0.1f;
  instance.run(64);
  ASSERT_EQ(engine.settings.preset.currScene, TFXPreset::kXYScene);
  expectTree("x = 0.1");
}

// A session saved and reopened, twice: the states are equal and every scene
// is bit for bit the one stored.
TEST_F(Lv2SessionTest, SavedAndReopenedTheStateIsUnchanged) {
  const TFXPreset session = distinctScenes(5);
  Instance first;
  open(first, savedState(session, {}));
  first.controls[kScenePort] = 5.0f;
  first.run(64);
  LilvState* saved = first.saveState();
  ASSERT_NE(saved, nullptr);
  Instance second;
  second.open(saved);
  LilvState* again = second.saveState();
  EXPECT_TRUE(lilv_state_equals(saved, again));
  expectScenes(engineOf(second).settings.preset, session);
  EXPECT_EQ(engineOf(second).settings.preset.currScene, 5);
  lilv_state_free(again);
  lilv_state_free(saved);
}
