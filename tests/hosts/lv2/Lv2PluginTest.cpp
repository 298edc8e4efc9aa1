// The plug-in as LV2 hosts load it: the built bundle through lilv.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>

#include "LilvHost.h"
#include "engine/TFXPreset.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "hosts/auv3/Lv2Description.h"
#include "framework/core/Plugin.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"

using namespace lilvhost;
namespace am = audiomeasure;

namespace {

std::string presetUri(std::int64_t n) {
  std::string uri = "urn:tarvofx:auv3#preset-";
  uri += std::to_string(n);
  return uri;
}

const char* const kFactoryPresets[] = {"Dubwise", "Init", "Lofi", "Space", "Stutterbox"};

class Lv2PluginTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(World::get().plugin, nullptr) << "the bundle is not in " TARVO_BINARY_DIR; }

  // A running instance with the bundled preset `name` loaded as a host loads it.
  static std::unique_ptr<Instance> withPreset(const char* name, double rate = 48000) {
    auto instance = std::make_unique<Instance>(rate);
    const LilvNode* node = World::get().preset(name);
    EXPECT_NE(node, nullptr) << name;
    if (node == nullptr || !*instance) return instance;
    LilvState* state = lilv_state_new_from_world(World::get().world, World::get().urids.map(), node);
    EXPECT_NE(state, nullptr);
    // The first block after a load takes the ports as the preset left them;
    // a test's own port changes come after it.
    instance->open(state);
    lilv_state_free(state);
    return instance;
  }

  // Sine bursts over a low noise floor: loud and quiet passages, so that
  // gates and compressors act as well as filters and delays.
  static am::Signal testSignal(std::size_t frames, double rate = 48000) {
    am::Signal s = am::noise(frames, 0.01f);
    for (std::size_t f = 0; f < frames; ++f) {
      const bool on = (f % 12000) < 5000;
      const float v = on ? 0.5f * static_cast<float>(std::sin(2 * M_PI * 330.0 * f / rate)) : 0.0f;
      s[2 * f] += v;
      s[2 * f + 1] += v;
    }
    return s;
  }

  testsupport::TempDocumentsFolder documents;
};

}  // namespace

// Names, symbols, ranges and defaults in the bundle are those of the unit's
// parameter tree; "scene" is an integer with its eight labelled values.
TEST_F(Lv2PluginTest, TheDescriptionAgreesWithTheUnitsParameterTree) {
  testsupport::ScopedEnvironmentVariable data("TARVOFX_DATA_DIR",
                                              TARVO_BINARY_DIR "/lv2/Tarvo FX AUv3.lv2/data");
  LumoEffectAU unit(LumoEffectAU::extensionDescription());
  const auto& tree = unit.parameterTree()->allParameters();
  World& w = World::get();
  ASSERT_EQ(lilv_plugin_get_num_ports(w.plugin), 27u);
  ASSERT_EQ(tree.size(), 20u);
  LilvNode* integer = lilv_new_uri(w.world, LV2_CORE__integer);
  LilvNode* enumeration = lilv_new_uri(w.world, LV2_CORE__enumeration);
  for (std::uint32_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(tree[i]->displayName());
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
    LilvNode* name = lilv_port_get_name(w.plugin, port);
    EXPECT_EQ(lilv_node_as_string(name), tree[i]->displayName());
    EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(w.plugin, port)),
              lv2description::portSymbol(tree[i]->displayName()));
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(w.plugin, port, &def, &min, &max);
    EXPECT_EQ(lilv_node_as_float(def), tree[i]->value());
    EXPECT_EQ(lilv_node_as_float(min), tree[i]->minValue());
    EXPECT_EQ(lilv_node_as_float(max), tree[i]->maxValue());
    const bool isInteger = unit.getPlugin()->params[i]->type == 1;
    EXPECT_EQ(lilv_port_has_property(w.plugin, port, integer), isInteger);
    EXPECT_EQ(lilv_port_has_property(w.plugin, port, enumeration), isInteger);
    LilvScalePoints* points = lilv_port_get_scale_points(w.plugin, port);
    if (isInteger) {
      ASSERT_NE(points, nullptr);
      // Scale points are a set: lilv gives them in no particular order.
      std::vector<std::string> each;
      LILV_FOREACH(scale_points, p, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, p);
        each.push_back(std::string(lilv_node_as_string(lilv_scale_point_get_label(point))) + "=" +
                       std::to_string(static_cast<int>(lilv_node_as_float(lilv_scale_point_get_value(point)))) + " ");
      }
      std::sort(each.begin(), each.end());
      std::string labels;
      for (const std::string& label : each) labels += label;
      EXPECT_EQ(labels, "A=0 B=1 C=2 D=3 E=4 F=5 G=6 H=7 ");
    }
    lilv_scale_points_free(points);
    lilv_node_free(name);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }
  lilv_node_free(integer);
  lilv_node_free(enumeration);

  // MIDI and positions on "events"; positions alone on "time", the last port.
  LilvNode* midi = lilv_new_uri(w.world, LV2_MIDI__MidiEvent);
  LilvNode* position = lilv_new_uri(w.world, LV2_TIME__Position);
  for (const auto& [index, symbol, takesMidi] :
       {std::tuple{kEvents, "events", true}, std::tuple{kTime, "time", false}}) {
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, index);
    ASSERT_NE(port, nullptr) << symbol;
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(w.plugin, port)), symbol);
    EXPECT_TRUE(lilv_port_supports_event(w.plugin, port, position)) << symbol;
    EXPECT_EQ(lilv_port_supports_event(w.plugin, port, midi), takesMidi) << symbol;
  }
  lilv_node_free(midi);
  lilv_node_free(position);

  // The factory presets, by URI and name.
  std::vector<std::pair<std::string, std::string>> expected;
  for (const AudioUnitPreset& p : unit.factoryPresets())
    expected.emplace_back(presetUri(p.number), p.name);
  auto listed = w.presets();
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed.size(), 5u);
}

TEST_F(Lv2PluginTest, AudioPassesUnchangedWithTheInitPreset) {
  auto instance = withPreset("Init");
  ASSERT_TRUE(*instance);
  const am::Signal in = am::noise(48000, 0.5f);
  const am::Signal out = instance->process(in, 256);
  // Every effect rests; the scene volume 0.857 is 42 x 0.857 - 36 dB.
  const double gain = std::pow(10.0, (42.0 * static_cast<double>(0.857f) - 36.0) / 20.0);
  double worst = 0;
  for (std::size_t i = 2 * 4096; i < in.size(); ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - gain * in[i]));
  // The gain is worked out in float: a few parts in a million.
  EXPECT_LT(worst, 1e-5);
}

// Each amount port, moved away from its rest value, changes the sound.
TEST_F(Lv2PluginTest, EachAmountPortChangesTheSound) {
  const am::Signal in = testSignal(48000);
  auto reference = withPreset("Init");
  ASSERT_TRUE(*reference);
  const am::Signal dry = reference->process(in);
  for (std::uint32_t port = 0; port < 16; ++port) {
    auto instance = withPreset("Init");
    const float rest = instance->controls[port];
    instance->controls[port] = rest == 0.5f ? 1.0f : 0.8f;
    const am::Signal wet = instance->process(in);
    am::Signal difference(wet.size());
    for (std::size_t i = 0; i < wet.size(); ++i) difference[i] = wet[i] - dry[i];
    EXPECT_GT(am::rms(difference), 0.01 * am::rms(dry)) << "port " << port;
    EXPECT_TRUE(am::allFinite(wet)) << "port " << port;
  }
}

TEST_F(Lv2PluginTest, RunAllocatesNothingAtAnyBlockLengthAndRate) {
  const std::uint8_t noteOn[3] = {0x90, 60, 100};
  const std::uint8_t sysex[6] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    auto instance = withPreset("Space", rate);
    ASSERT_TRUE(*instance);
    for (std::size_t i = 0; i < Instance::kMaxFrames; ++i) instance->inL[i] = instance->inR[i] = 0.1f * std::sin(0.01f * i);
    instance->run(4096);  // warm-up
    std::uint32_t step = 0;
    testsupport::AllocationCounter counter;
    for (const std::uint32_t frames : {1u, 7u, 256u, 4096u, 8192u, 10000u}) {
      for (int repeat = 0; repeat < 3; ++repeat, ++step) {
        instance->controls[step % 16] = 0.25f * static_cast<float>(repeat + 1);
        instance->controls[18] = static_cast<float>(step % 8);
        instance->addMidi(0, noteOn, 3);
        instance->addPosition({frames / 2, 100.0f + static_cast<float>(step), 1.0f, 1.5f, 2});
        instance->addMidi(frames - 1, sysex, 6);
        instance->run(frames);
      }
    }
    EXPECT_EQ(counter.count(), 0u) << rate;
    EXPECT_TRUE(am::allFinite(instance->outL)) << rate;
  }
}

// The echo of TEMPO DELAY's shortest tap is a sixteenth note of the host's
// tempo: 6000 frames at 120 beats a minute and 48 kHz, 9000 at 80.
TEST_F(Lv2PluginTest, TheHostsTempoMovesTheTempoDelayEcho) {
  auto instance = withPreset("Init");
  ASSERT_TRUE(*instance);
  instance->controls[11] = 0.1f;  // TEMPO DELAY, one tap of a sixteenth
  auto echoAfterImpulse = [&](float bpm) {
    instance->addPosition({0, bpm, 1.0f, 0.0f, 0});
    am::Signal in = am::silence(96000);
    in[2 * 48000] = in[2 * 48000 + 1] = 1.0f;  // after the taps follow the tempo
    const am::Signal out = instance->process(in, 512);
    std::size_t peak = 0;
    float largest = 0;
    for (std::size_t f = 48000 + 100; f < 96000; ++f)
      if (std::fabs(out[2 * f]) > largest) {
        largest = std::fabs(out[2 * f]);
        peak = f - 48000;
      }
    return peak;
  };
  EXPECT_NEAR(static_cast<double>(echoAfterImpulse(120.0f)), 6000.0, 1.0);
  EXPECT_NEAR(static_cast<double>(echoAfterImpulse(80.0f)), 9000.0, 1.0);
}

// A session saved by the host reopens with the same order, scenes, hold and
// XY position, and plays bit for bit the same.
TEST_F(Lv2PluginTest, StateRestoredIntoAFreshInstanceSoundsTheSame) {
  // The session's document: its own order, hold on, scene C, the XY mix.
  TFXPreset session("Session");
  for (int i = 0; i < 16; ++i) session.order[i] = 15 - i;
  session.holding = true;
  session.currScene = 2;
  session.scenes[2].values[10] = 0.6f;  // DUB
  session.scenes[5].values[4] = 0.7f;   // REVERB in scene F
  std::vector<std::uint8_t> bytes;
  session.serialize(bytes);
  std::string text =
      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
      "<urn:test:session> a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
      "  <http://lv2plug.in/ns/lv2core#appliesTo> <urn:tarvofx:auv3> ;\n"
      "  state:state [ <urn:tarvofx:auv3#document> \"";
  for (const std::uint8_t c : bytes) text += c == '"' || c == '\\' ? std::string("\\") + char(c) : std::string(1, char(c));
  text += "\" ] .\n";
  World& w = World::get();
  LilvState* document = lilv_state_new_from_string(w.world, w.urids.map(), text.c_str());
  ASSERT_NE(document, nullptr);

  // The first instance takes the document, then host writes move the XY pad.
  Instance first;
  first.restoreState(document);
  lilv_state_free(document);
  auto tree = static_cast<Lv2Effect*>(lilv_instance_get_handle(first.get()))->audioUnit()->parameterTree();
  tree->parameterWithAddress(16)->setValue(0.25f);
  tree->parameterWithAddress(17)->setValue(0.9f);
  first.connectAll();
  first.activate();
  first.run(64);  // the pad's move takes the engine into the XY mix
  LilvState* saved = first.saveState();
  ASSERT_NE(saved, nullptr);

  Instance second;
  second.open(saved);
  LilvState* again = second.saveState();
  EXPECT_TRUE(lilv_state_equals(saved, again));
  const am::Signal in = testSignal(24000);
  EXPECT_TRUE(am::bitIdentical(first.process(in), second.process(in)));
  lilv_state_free(again);
  lilv_state_free(saved);
}

// Each bundled preset, loaded by its URI through lilv, plays exactly as the
// unit plays that factory preset.
TEST_F(Lv2PluginTest, EachBundledPresetSoundsLikeTheFactoryPreset) {
  const am::Signal in = testSignal(24000);
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(kFactoryPresets[n]);
    World& w = World::get();
    LilvNode* uri = lilv_new_uri(w.world, presetUri(n).c_str());
    LilvState* state = lilv_state_new_from_world(w.world, w.urids.map(), uri);
    lilv_node_free(uri);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(lilv_state_get_label(state), kFactoryPresets[n]);
    Instance bundled;
    bundled.restoreState(state);
    lilv_state_free(state);
    bundled.connectAll();
    bundled.activate();

    Instance factory;
    factory.connectAll();
    auto* handle = static_cast<Lv2Effect*>(lilv_instance_get_handle(factory.get()));
    handle->audioUnit()->setCurrentPreset(AudioUnitPreset{n, kFactoryPresets[n]});
    factory.activate();
    EXPECT_TRUE(am::bitIdentical(bundled.process(in), factory.process(in)));
  }
}

TEST_F(Lv2PluginTest, RunBeforeActivationOrWithoutPortsIsSilentAndSafe) {
  Instance instance;
  ASSERT_TRUE(instance);
  lilv_instance_run(instance.get(), 256);  // nothing connected
  lilv_instance_connect_port(instance.get(), kOutL, instance.outL.data());
  std::fill(instance.outL.begin(), instance.outL.end(), 0.5f);
  lilv_instance_run(instance.get(), 256);  // not active
  for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(instance.outL[i], 0.0f);
  instance.activate();
  std::fill(instance.outL.begin(), instance.outL.end(), 0.5f);
  lilv_instance_run(instance.get(), 256);  // active, input and events unconnected
  for (std::size_t i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(instance.outL[i]));
  EXPECT_LT(std::fabs(instance.outL[255]), 1e-3f);
  instance.deactivate();
}

// A plain file renderer maps no URIs: ports and audio still play, the
// state answers that it lacks the feature. Rates the unit refuses are refused.
TEST_F(Lv2PluginTest, WithoutUridMapPortsAndAudioStillPlay) {
  World& w = World::get();
  const LV2_Feature* none[] = {nullptr};
  LilvInstance* instance = lilv_plugin_instantiate(w.plugin, 48000, none);
  ASSERT_NE(instance, nullptr);
  std::array<float, kControls> controls{};
  for (std::uint32_t i = 0; i < kControls; ++i) lilv_instance_connect_port(instance, i, &controls[i]);
  const am::Signal in = am::sine(440, 48000, 4096, 0.5);
  std::vector<float> left(4096), right(4096), outL(4096), outR(4096);
  for (std::size_t f = 0; f < 4096; ++f) left[f] = right[f] = in[2 * f];
  lilv_instance_connect_port(instance, kInL, left.data());
  lilv_instance_connect_port(instance, kInR, right.data());
  lilv_instance_connect_port(instance, kOutL, outL.data());
  lilv_instance_connect_port(instance, kOutR, outR.data());
  controls[19] = 0.857f;  // volume
  lilv_instance_activate(instance);
  lilv_instance_run(instance, 4096);
  EXPECT_GT(am::rms(outL, 2048), 0.1);
  EXPECT_TRUE(am::allFinite(outL));
  const auto* state = static_cast<const LV2_State_Interface*>(
      lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  auto store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
    return LV2_STATE_SUCCESS;
  };
  EXPECT_EQ(state->save(lilv_instance_get_handle(instance), store, nullptr, 0, nullptr),
            LV2_STATE_ERR_NO_FEATURE);
  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);

  for (const double rate : {0.0, -48000.0, std::nan("")})
    EXPECT_EQ(lilv_plugin_instantiate(w.plugin, rate, w.urids.features()), nullptr) << rate;
}

// The plug-in keeps its user presets under its deliverable's name, whatever
// suffix the bundle's folder carries for hosts.
TEST_F(Lv2PluginTest, UserPresetsStayInTheDeliverablesDocumentsFolder) {
  testsupport::TempFolder home;
  testsupport::ScopedEnvironmentVariable noOverride("TARVOFX_DOCUMENTS_DIR", std::nullopt);
  testsupport::ScopedEnvironmentVariable xdg("XDG_DATA_HOME", home.path());
  Instance instance;
  ASSERT_TRUE(instance);
  auto unit = static_cast<Lv2Effect*>(lilv_instance_get_handle(instance.get()))->audioUnit();
  AudioUnitError error;
  ASSERT_TRUE(unit->saveUserPreset(AudioUnitPreset{-1, "Mine"}, &error)) << error.message;
  EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/Tarvo FX AUv3/User Presets"));
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/Tarvo FX AUv3.lv2"));
}
