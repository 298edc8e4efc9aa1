/*
 * Tests LumoEffectAU without rendering audio. It covers the published parameter tree and its value
 * strings, and how host writes, editor updates and loaded presets pass between the tree and the
 * TarvoFXEngine. Also covered: busses and capabilities, factory and user presets, full-state save
 * and restore, log lines, and when render resources may be allocated. Each test gets a fixture
 * whose data folder holds two factory preset files and one file that is not a preset, and whose
 * documents folder is empty. Units are made inside each test, after those folders exist.
 */
#include "hosts/auv3/LumoEffectAU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "framework/core/PresetManager.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace {

// Copies the unit's own description and swaps only the component type, so the same class can be
// built under another type.
AudioComponentDescription componentOfType(const char (&type)[5]) {
  AudioComponentDescription d = LumoEffectAU::extensionDescription();
  d.componentType = fourCharCode(type);
  return d;
}

// A preset with only scene 0's value at effect changed before serializing, so loading it shows up
// in that one amount.
std::vector<std::uint8_t> presetDocument(const std::string& name, int effect, float amount) {
  TFXPreset preset(name);
  preset.scenes[0].values[effect] = amount;
  std::vector<std::uint8_t> bytes;
  preset.serialize(bytes);
  return bytes;
}

// A unit in a world of its own: a data folder with two factory presets and
// an empty documents folder.
class LumoEffectAUTest : public ::testing::Test {
 protected:
  LumoEffectAUTest() {
    // Bright is added before Airy, yet the unit numbers Airy 0 and Bright 1, and the readme is not
    // published as a preset.
    data.add("factory-presets/Bright.tarvofxpreset", presetDocument("Bright", 7, 0.9f));
    data.add("factory-presets/Airy.tarvofxpreset", presetDocument("Airy", 4, 0.6f));
    data.add("factory-presets/readme.txt", std::string("not a preset"));
  }

  std::unique_ptr<LumoEffectAU> makeUnit(const char (&type)[5] = "aufx") {
    auto unit = std::make_unique<LumoEffectAU>(componentOfType(type));
    return unit;
  }
  static TarvoFXEngine& engineOf(LumoEffectAU& unit) {
    return static_cast<TarvoFXEngine&>(*unit.getPlugin());
  }
  static TFXScene& liveScene(LumoEffectAU& unit) {
    TFXPreset& p = engineOf(unit).settings.preset;
    return p.scenes[p.currScene];
  }

  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
};

// Identifier and display name for each address 0 to 19: sixteen effects, then x, y, scene and
// volume at 16 to 19.
const char* const kNames[20] = {"CRUSH",  "PITCH",   "COMB",        "RING",    "REVERB",
                                "STUTTER", "GATE",   "FILTER",      "CUTTER",  "REVERSE",
                                "DUB",    "TEMPO DELAY", "TALKBOX", "VIBROFLANGE", "DIRTY",
                                "COMPRESSOR", "x",   "y",           "scene",   "volume"};

}  // namespace

TEST_F(LumoEffectAUTest, PublishesTwentyParametersAddressedByIndex) {
  auto unit = makeUnit();
  const auto& all = unit->parameterTree()->allParameters();
  ASSERT_EQ(all.size(), 20u);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(all[i]->address(), i);
    EXPECT_EQ(all[i]->identifier(), kNames[i]);
    EXPECT_EQ(all[i]->displayName(), kNames[i]);
    EXPECT_EQ(all[i]->flags(), 0xC2000000u);
    EXPECT_EQ(all[i]->unit(), 0u);
    EXPECT_EQ(all[i]->minValue(), 0.0f);
    // Every range starts at 0; only the scene at address 18 reaches 7, and the rest stop at 1.
    EXPECT_EQ(all[i]->maxValue(), i == 18 ? 7.0f : 1.0f);
  }
}

TEST_F(LumoEffectAUTest, ValueStringsUseWholeNumbersForIntegerParameters) {
  auto unit = makeUnit();
  auto tree = unit->parameterTree();
  const struct {
    std::uint64_t address;
    float value;
    const char* text;
  } cases[] = {{18, 3.0f, "3"}, {19, 0.7f, "0.70"}, {4, 0.125f, "0.12"}, {18, 6.6f, "7"},
               {0, 1.0f, "1.00"}};
  for (const auto& c : cases)
    EXPECT_EQ(tree->parameterWithAddress(c.address)->stringFromValue(&c.value), c.text);
  // Without a value given: the volume the loaded preset plays (0.857).
  EXPECT_EQ(tree->parameterWithAddress(19)->stringFromValue(nullptr), "0.86");

  // A parameter the plug-in does not have.
  auto stray = AudioUnitParameterTree::createParameter("z", "z", 20, 0, 1, 0, "", 0, {});
  // Address 20 lies past the twenty parameters: its string is ?, its value 0, and writes to it are
  // dropped.
  EXPECT_EQ(tree->implementorStringFromValueCallback(stray.get(), nullptr), "?");
  EXPECT_EQ(tree->implementorValueProvider(stray.get()), 0.0f);
  tree->implementorValueObserver(stray.get(), 0.5f);  // ignored
}

TEST_F(LumoEffectAUTest, HostParameterWritesReachTheEngine) {
  auto unit = makeUnit();
  auto tree = unit->parameterTree();
  tree->parameterWithAddress(3)->setValue(0.75f);
  // A host write goes straight into the live scene, the one the preset's currScene selects.
  EXPECT_EQ(liveScene(*unit).values[3], 0.75f);
  EXPECT_EQ(tree->parameterWithAddress(3)->value(), 0.75f);

  // A new scene: the tree shows its amounts.
  tree->parameterWithAddress(18)->setValue(5.0f);
  // Scene 5 becomes current and the tree's address 3 switches to that scene's own amount. The
  // write after it puts 0.75 back, so the NaN checks start from a known value.
  EXPECT_EQ(engineOf(*unit).settings.preset.currScene, 5);
  EXPECT_EQ(tree->parameterWithAddress(3)->value(), liveScene(*unit).values[3]);
  tree->parameterWithAddress(3)->setValue(0.75f);

  // Not a number: the engine and the published value stay.
  tree->parameterWithAddress(3)->setValue(std::numeric_limits<float>::quiet_NaN());
  tree->parameterWithAddress(3)->setValue(-std::numeric_limits<float>::infinity());
  // Non-finite writes are dropped outright, not clamped: minus infinity leaves 0.75 rather than
  // the minimum 0.
  EXPECT_EQ(unit->getPlugin()->params[3]->value.load(), 0.75f);
  EXPECT_EQ(tree->parameterWithAddress(3)->value(), 0.75f);

  // The user's touch wins over automation.
  unit->getPlugin()->params[5]->touched = true;
  tree->parameterWithAddress(5)->setValue(1.0f);
  EXPECT_EQ(unit->getPlugin()->params[5]->value.load(), 0.0f);
}

TEST_F(LumoEffectAUTest, EditorChangesAreReportedToTheHost) {
  auto unit = makeUnit();
  std::vector<std::pair<std::uint64_t, float>> reported;
  unit->parameterTree()->addParameterObserver(
      [&](std::uint64_t address, float value) { reported.emplace_back(address, value); });
  ASSERT_TRUE(unit->getPlugin()->sendUpdatedParameterToHost);
  // Editor updates reach tree observers only for addresses the tree holds; 20 is dropped, leaving
  // one report.
  unit->getPlugin()->sendUpdatedParameterToHost(18, 3.0f);
  unit->getPlugin()->sendUpdatedParameterToHost(20, 1.0f);  // no such parameter
  EXPECT_EQ(reported, (std::vector<std::pair<std::uint64_t, float>>{{18, 3.0f}}));
}

TEST_F(LumoEffectAUTest, EffectsHaveOneInputBusAndInstrumentsNone) {
  for (const char* type : {"aufx", "aumf"}) {
    AudioComponentDescription d = LumoEffectAU::extensionDescription();
    // The reinterpret_cast only retypes the string pointer as the char array that fourCharCode
    // takes.
    d.componentType = fourCharCode(*reinterpret_cast<const char(*)[5]>(type));
    LumoEffectAU unit(d);
    EXPECT_FALSE(unit.instrument());
    // Both effect types get a single input bus of up to 8 channels.
    ASSERT_EQ(unit.inputBusses().count(), 1u);
    EXPECT_EQ(unit.inputBusses().at(0)->name(), "Input");
    EXPECT_EQ(unit.inputBusses().at(0)->maximumChannelCount(), 8u);
    EXPECT_EQ(unit.inputBusses().busType(), AudioUnitBusType::input);
  }
  auto instrument = makeUnit("aumu");
  EXPECT_TRUE(instrument->instrument());
  EXPECT_EQ(instrument->inputBusses().count(), 0u);

  auto unit = makeUnit();
  ASSERT_EQ(unit->outputBusses().count(), 1u);
  EXPECT_EQ(unit->outputBusses().at(0)->name(), "Output 1");
  // The output bus is 44.1 kHz stereo until a format is set on it.
  EXPECT_EQ(unit->outputBusses().at(0)->format(), AudioFormat::standard(44100, 2));
  EXPECT_TRUE(unit->canProcessInPlace());
  EXPECT_TRUE(unit->supportsUserPresets());
  EXPECT_TRUE(unit->MIDIOutputNames().empty());
  EXPECT_EQ(unit->maximumFramesToRender(), 1024u);
  // All three offered view configurations are reported as supported, by index.
  EXPECT_EQ(unit->supportedViewConfigurations({{}, {}, {}}), (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(LumoEffectAUTest, FactoryPresetsArePublishedAndTheFirstIsLoaded) {
  auto unit = makeUnit();
  const std::vector<AudioUnitPreset> expected = {{0, "Airy"}, {1, "Bright"}};
  EXPECT_EQ(unit->factoryPresets(), expected);
  // Airy, number 0, is loaded on construction, so its 0.6 at effect 4 is live.
  EXPECT_EQ(unit->currentPreset(), expected[0]);
  EXPECT_EQ(engineOf(*unit).settings.preset.name, "Airy");
  EXPECT_EQ(liveScene(*unit).values[4], 0.6f);

  // Only the number selects the preset: the name passed in is ignored, and currentPreset reports
  // Bright.
  unit->setCurrentPreset(AudioUnitPreset{1, "whatever"});
  EXPECT_EQ(unit->currentPreset(), expected[1]);
  EXPECT_EQ(liveScene(*unit).values[7], 0.9f);

  // No factory preset has that number: nothing changes.
  unit->setCurrentPreset(AudioUnitPreset{7, "Nope"});
  // An empty optional is ignored as well, leaving Bright loaded.
  unit->setCurrentPreset(std::nullopt);
  EXPECT_EQ(unit->currentPreset(), expected[1]);
  EXPECT_EQ(engineOf(*unit).settings.preset.name, "Bright");
}

TEST_F(LumoEffectAUTest, WithoutFactoryPresetsThereIsNoCurrentPreset) {
  // The unit made after this empty folder finds no factory presets.
  testsupport::TempDataFolder empty;
  auto unit = makeUnit();
  EXPECT_TRUE(unit->factoryPresets().empty());
  testsupport::LogCapture log;
  // With no presets, asking for the current one logs the out-of-range message and returns nothing.
  EXPECT_EQ(unit->currentPreset(), std::nullopt);
  EXPECT_NE(log.text().find("Preset index out of range!"), std::string::npos);
}

TEST_F(LumoEffectAUTest, StateRoundTripRestoresTheEnginesPreset) {
  auto unit = makeUnit();
  // Changing effect 10 makes this unit's state differ from that of a newly built unit.
  unit->parameterTree()->parameterWithAddress(10)->setValue(0.4f);
  const Dictionary saved = unit->fullState();
  ASSERT_EQ(saved.count("data"), 1u);
  // The type key holds the component type as its four bytes, and data is exactly the engine's own
  // serialization.
  EXPECT_EQ(saved.at("type"), (std::vector<std::uint8_t>{'a', 'u', 'f', 'x'}));
  std::vector<std::uint8_t> expected;
  engineOf(*unit).serialize(expected);
  EXPECT_EQ(saved.at("data"), expected);

  auto other = makeUnit();
  // Before restoring, the untouched unit serializes differently; afterwards the bytes match and
  // effect 10 reads 0.4.
  EXPECT_NE(other->fullState().at("data"), saved.at("data"));
  other->setFullState(saved);
  EXPECT_EQ(other->fullState().at("data"), saved.at("data"));
  EXPECT_EQ(liveScene(*other).values[10], 0.4f);
}

TEST_F(LumoEffectAUTest, BadStateChangesNothing) {
  auto unit = makeUnit();
  const std::vector<std::uint8_t> before = unit->fullState().at("data");
  // Half the bytes of a valid state, to cover a document cut short as well as junk.
  std::vector<std::uint8_t> truncated(before.begin(), before.begin() + static_cast<long>(before.size() / 2));
  std::vector<std::uint8_t> garbage = {0xFF, 0x00, '{', '"', 0x80};
  // Five bad states: no keys, empty data, truncated data, garbage bytes, and valid bytes under the
  // wrong key. Each must leave the saved bytes unchanged.
  for (const Dictionary& bad :
       {Dictionary{}, Dictionary{{"data", {}}}, Dictionary{{"data", truncated}},
        Dictionary{{"data", garbage}}, Dictionary{{"other", before}}}) {
    unit->setFullState(bad);
    EXPECT_EQ(unit->fullState().at("data"), before);
  }
  testsupport::LogCapture log;
  // An empty dictionary and empty data take different log paths, both checked below.
  unit->setFullState(Dictionary{});
  unit->setFullState(Dictionary{{"data", {}}});
  const std::string text = log.text();
  EXPECT_NE(text.find("] setFullState called\n"), std::string::npos);
  EXPECT_NE(text.find("] plugin doesn't want nsdict serialization\n"), std::string::npos);
  EXPECT_NE(text.find("] data null\n"), std::string::npos);
  EXPECT_NE(text.find("] bytes null\n"), std::string::npos);
  EXPECT_NE(text.find("[debug] setFullState\n"), std::string::npos);
}

TEST_F(LumoEffectAUTest, UserPresetsAreSavedListedAndLoaded) {
  auto unit = makeUnit();
  unit->parameterTree()->parameterWithAddress(2)->setValue(0.33f);
  std::vector<std::string> keys;
  unit->addKeyObserver([&](const std::string& key) { keys.push_back(key); });
  AudioUnitError error;
  // The preset is saved under a negative number. Saving notifies the currentPreset key once, and
  // the preset manager then lists the name.
  ASSERT_TRUE(unit->saveUserPreset({-1, "Mine"}, &error)) << error.message;
  EXPECT_EQ(keys, std::vector<std::string>{"currentPreset"});
  EXPECT_EQ(unit->userPresets(), (std::vector<AudioUnitPreset>{{-1, "Mine"}}));
  EXPECT_EQ(unit->getPlugin()->getPresetManager()->getUserPresetNamesCallback(),
            std::vector<std::string>{"Mine"});
  // Saving under a non-negative number, the range factory presets use, fails.
  EXPECT_FALSE(unit->saveUserPreset({2, "Factory number"}, &error));

  auto other = makeUnit();
  EXPECT_EQ(liveScene(*other).values[2], 0.0f);
  // A second unit loads the user preset by number -1 and name, taking effect 2 from 0.0 to 0.33.
  other->setCurrentPreset(AudioUnitPreset{-1, "Mine"});
  EXPECT_EQ(liveScene(*other).values[2], 0.33f);
  EXPECT_EQ(other->currentPreset(), (AudioUnitPreset{-1, "Mine"}));

  // Without a name, or unknown: nothing is loaded.
  testsupport::LogCapture log;
  // Both failed loads keep the previous preset and values; the empty name is logged as invalid and
  // the unknown one as an error.
  other->setCurrentPreset(AudioUnitPreset{-2, ""});
  other->setCurrentPreset(AudioUnitPreset{-3, "Unknown"});
  EXPECT_EQ(liveScene(*other).values[2], 0.33f);
  EXPECT_EQ(other->currentPreset(), (AudioUnitPreset{-1, "Mine"}));
  EXPECT_NE(log.text().find("setCurrentPreset not set! - invalid AUAudioUnitPreset\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("Got error: "), std::string::npos);
}

TEST_F(LumoEffectAUTest, LogLinesCarryTheClassNameAndInstanceNumber) {
  testsupport::LogCapture log;
  auto first = makeUnit();
  auto second = makeUnit();
  // Instance numbers count up for each unit made, so the second is one above the first.
  EXPECT_EQ(second->instanceNumber(), first->instanceNumber() + 1);
  second->fullState();
  first->setCurrentPreset(AudioUnitPreset{1, "Bright"});
  first->currentPreset();
  // Log lines carry the class name and the unit's instance number, so the lines of two units can
  // be told apart.
  const std::string a = "[LumoEffectAU " + std::to_string(first->instanceNumber()) + "] ";
  const std::string b = "[LumoEffectAU " + std::to_string(second->instanceNumber()) + "] ";
  const std::string text = log.text();
  for (const std::string& line :
       {b + "Full state called\n", a + "setCurrentPreset called with num 1 ('Bright')\n",
        a + "currentPreset Factory: 1, Bright\n", a + "currentPreset called\n",
        a + "Returning Current Factory Preset: 1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(LumoEffectAUTest, RenderResourcesNeedMatchingChannelCounts) {
  auto unit = makeUnit();
  // Only the output changes to one channel. The error code is compared as a number, and afterwards
  // nothing is left allocated or running.
  ASSERT_TRUE(unit->outputBusses().at(0)->setFormat(AudioFormat::standard(44100, 1)));
  AudioUnitError error;
  EXPECT_FALSE(unit->allocateRenderResources(&error));
  EXPECT_EQ(error.code, -10875);
  EXPECT_FALSE(unit->renderResourcesAllocated());
  EXPECT_FALSE(unit->getPlugin()->isRunning());

  // With a stereo output the same unit allocates and runs, and it stops running on deallocation.
  ASSERT_TRUE(unit->outputBusses().at(0)->setFormat(AudioFormat::standard(48000, 2)));
  EXPECT_TRUE(unit->allocateRenderResources(&error));
  EXPECT_TRUE(unit->getPlugin()->isRunning());
  unit->deallocateRenderResources();
  EXPECT_FALSE(unit->getPlugin()->isRunning());
}

TEST_F(LumoEffectAUTest, SampleRateFollowsTheOutputFormat) {
  auto unit = makeUnit();
  // Setting the output format passes its sample rate to the plugin at once.
  ASSERT_TRUE(unit->outputBusses().at(0)->setFormat(AudioFormat::standard(96000, 2)));
  EXPECT_EQ(unit->getPlugin()->sampleRate, 96000.0);
  unit->getPlugin()->sampleRate = 1;
  // Fetching the internal render block takes the rate from the output format again, after it was
  // overwritten with 1.
  unit->internalRenderBlock();
  EXPECT_EQ(unit->getPlugin()->sampleRate, 96000.0);
}

TEST_F(LumoEffectAUTest, ThePluginOutlivingItsUnitIsToldSo) {
  auto unit = makeUnit();
  // The plugin and the tree are kept while the unit itself is destroyed.
  std::shared_ptr<Plugin> plugin = unit->getPlugin();
  auto tree = unit->parameterTree();
  unit.reset();
  testsupport::LogCapture log;
  // With renderCalled set, isRunning reports true, but it also logs that the unit's running state
  // cannot be read.
  plugin->renderCalled = true;
  EXPECT_TRUE(plugin->isRunning());
  EXPECT_NE(log.text().find("Error: audiounit.isRunning doesn't exist on this system"),
            std::string::npos);
  plugin->sendUpdatedParameterToHost(3, 0.5f);  // reaches nothing
  // The tree no longer reaches the plugin, so its value for address 3 stays 0.0.
  tree->parameterWithAddress(3)->setValue(0.25f);
  EXPECT_EQ(plugin->params[3]->value.load(), 0.0f);
}

TEST_F(LumoEffectAUTest, RenderResourcesRefuseLayoutsThePluginCannotProcess) {
  auto unit = makeUnit();
  // The same channel count goes on both busses, from 1 to 8; only 1 and 2 allocate.
  for (std::uint32_t channels = 1; channels <= 8; ++channels) {
    SCOPED_TRACE(channels);
    ASSERT_TRUE(unit->inputBusses().at(0)->setFormat(AudioFormat::standard(48000, channels)));
    ASSERT_TRUE(unit->outputBusses().at(0)->setFormat(AudioFormat::standard(48000, channels)));
    AudioUnitError error;
    const bool allocated = unit->allocateRenderResources(&error);
    EXPECT_EQ(allocated, channels <= 2);
    EXPECT_EQ(unit->renderResourcesAllocated(), channels <= 2);
    if (!allocated) {
      EXPECT_EQ(error.code, AudioUnitStatus::formatNotSupported);
      // The error message names the refused channel count.
      EXPECT_NE(error.message.find(std::to_string(channels)), std::string::npos) << error.message;
    }
    // Deallocating only when allocated means each count starts from a released unit.
    if (unit->renderResourcesAllocated()) unit->deallocateRenderResources();
  }
}

// What the host shows is what the engine plays: after a load, the tree holds
// the loaded scene's amounts and volume, x, y and the scene.
TEST_F(LumoEffectAUTest, TheTreeShowsTheValuesOfALoadedPresetOrState) {
  auto unit = makeUnit();  // factory preset 0, "Airy", is loaded
  auto tree = unit->parameterTree();
  // The tree shows Airy's 0.6 at effect 4 and its volume of 0.857.
  EXPECT_EQ(tree->parameterWithAddress(4)->value(), 0.6f);
  EXPECT_EQ(tree->parameterWithAddress(19)->value(), 0.857f);

  unit->setCurrentPreset(AudioUnitPreset{1, "Bright"});
  // Loading Bright replaces the whole scene: effect 4 falls back to 0 and effect 7 shows 0.9.
  EXPECT_EQ(tree->parameterWithAddress(4)->value(), 0.0f);
  EXPECT_EQ(tree->parameterWithAddress(7)->value(), 0.9f);

  TFXPreset saved("Saved");
  saved.currScene = 2;
  saved.scenes[2].values[10] = 0.6f;
  saved.scenes[2].volume = 0.25f;
  saved.x = 0.125f;
  saved.y = 0.75f;
  std::vector<std::uint8_t> bytes;
  saved.serialize(bytes);
  // The state holds only data: scene 2 current, x 0.125, y 0.75 and volume 0.25.
  unit->setFullState(Dictionary{{"data", bytes}});
  // Effect 7 shows 0.5, the amount in the new preset's scene 2, and not 0.9 left over from Bright;
  // address 18 reads the scene as 2.0.
  const std::pair<std::uint64_t, float> expected[] = {
      {7, 0.5f}, {10, 0.6f}, {16, 0.125f}, {17, 0.75f}, {18, 2.0f}, {19, 0.25f}};
  for (const auto& [address, value] : expected)
    EXPECT_EQ(tree->parameterWithAddress(address)->value(), value) << address;
}

TEST_F(LumoEffectAUTest, OutOfRangeHostWritesAreLimitedToTheParametersRange) {
  auto unit = makeUnit();
  auto tree = unit->parameterTree();
  struct Case {
    std::uint64_t address;
    float written, shown;
  };
  // Writes are clamped to each range: -1e30 at volume gives 0, 7 at effect 3 gives 1, and 1.5 at x
  // gives 1. At the scene, 3.7 truncates to 3, unlike the string rounding of 6.6; 99 gives 7 and
  // -2 gives 0.
  for (const Case c : {Case{19, -1e30f, 0.0f}, Case{3, 7.0f, 1.0f}, Case{18, 3.7f, 3.0f},
                       Case{18, 99.0f, 7.0f}, Case{18, -2.0f, 0.0f}, Case{16, 1.5f, 1.0f}}) {
    SCOPED_TRACE(c.address);
    tree->parameterWithAddress(c.address)->setValue(c.written);
    EXPECT_EQ(tree->parameterWithAddress(c.address)->value(), c.shown);
    EXPECT_EQ(tree->parameterWithAddress(c.address)->stringFromValue(nullptr),
              c.address == 18 ? std::to_string(static_cast<int>(c.shown))
                              : (c.shown == 0.0f ? "0.00" : "1.00"));
  }
  // The last scene write, -2, left scene 0 current; writing 3.7 then selects scene 3 in the
  // engine.
  EXPECT_EQ(engineOf(*unit).settings.preset.currScene, 0);
  tree->parameterWithAddress(18)->setValue(3.7f);
  EXPECT_EQ(engineOf(*unit).settings.preset.currScene, 3);
}
