#include "engine/TarvoFXEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestDoubles.h"
#include "support/StreamCapture.h"

using enginetest::bytesOf;
using enginetest::Journal;

namespace {

struct Loaded {
  int calls = 0;
  std::array<int, 16> order{};
  std::string name;
  bool holding = false;
  int scene = -1;
};

void listen(TarvoFXEngine& engine, Loaded& loaded) {
  engine.presetLoaded = [&loaded](std::array<int, 16> order, std::string name, bool holding,
                                  int scene) {
    ++loaded.calls;
    loaded.order = order;
    loaded.name = std::move(name);
    loaded.holding = holding;
    loaded.scene = scene;
  };
}

// A document whose every amount is `amount`, scene `scene`, order reversed
// when asked; the name is long enough to live outside the string object.
std::vector<std::uint8_t> document(const std::string& name, float amount, int scene,
                                   bool reversed = false, float x = 0.5f, float y = 0.5f) {
  TFXPreset p(name);
  p.currScene = scene;
  p.x = x;
  p.y = y;
  for (int i = 0; i < 16; ++i) p.order[i] = reversed ? 15 - i : i;
  for (int k = 0; k < 8; ++k)
    for (float& v : p.scenes[k].values) v = amount;
  std::vector<std::uint8_t> bytes;
  p.serialize(bytes);
  return bytes;
}

void runBlock(TarvoFXEngine& engine, size_t frames = 64) {
  FloatBuffer in(frames * 2), out(frames * 2);
  engine.process(in, out, 2);
}

}  // namespace

TEST(TarvoFXEngine, TwentyParametersWithNamesRangesAndDefaults) {
  TarvoFXEngine engine;
  EXPECT_EQ(engine.getName(), "tarvofx");
  const char* names[] = {"CRUSH",  "PITCH",   "COMB", "RING",        "REVERB",  "STUTTER", "GATE",
                         "FILTER", "CUTTER",  "REVERSE", "DUB",     "TEMPO DELAY", "TALKBOX",
                         "VIBROFLANGE", "DIRTY", "COMPRESSOR", "x", "y", "scene", "volume"};
  ASSERT_EQ(engine.params.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    const PluginParameter& p = *engine.params[i];
    EXPECT_EQ(p.name, names[i]);
    EXPECT_EQ(p.unit, "");
    EXPECT_EQ(p.min, 0.0f);
    float def = 0.0f;
    if (i == 1 || i == 7 || i == 13 || i == 16 || i == 17) def = 0.5f;
    if (i == 19) def = 0.7f;
    EXPECT_EQ(p.defaultValue, def) << p.name;
    EXPECT_EQ(p.value.load(), def) << p.name;
    EXPECT_EQ(p.max, i == 18 ? 7.0f : 1.0f) << p.name;
    EXPECT_EQ(p.type, i == 18 ? 1 : 0) << p.name;
  }
  EXPECT_EQ(engine.gain, 0.0f);
  EXPECT_FALSE(engine.presetWaiting());
  EXPECT_FALSE(engine.orderWaiting());
  EXPECT_EQ(engine.playingScene(), 0);
}

TEST(TarvoFXEngine, GesturesMarkParametersTouched) {
  TarvoFXEngine engine;
  engine.settings.beginGesture(3);
  EXPECT_TRUE(engine.params[3]->touched.load());
  engine.setParameter(3, 0.9f);  // the user's hand wins over automation
  runBlock(engine);
  EXPECT_EQ(engine.settings.preset.scenes[0].values[3], 0.0f);
  engine.settings.endGesture(3);
  EXPECT_FALSE(engine.params[3]->touched.load());
  engine.setParameter(3, 0.9f);  // the audio runs: it lands with the next block
  runBlock(engine);
  EXPECT_EQ(engine.settings.preset.scenes[0].values[3], 0.9f);
  engine.settings.beginGesture(20);  // outside 0..19: nothing to touch
  engine.settings.endGesture(-1);
}

TEST(TarvoFXEngine, HostValuesAreCheckedBeforeTheyReachTheScene) {
  TarvoFXEngine engine;
  engine.isRunning = [] { return false; };
  std::vector<int> reported;
  TFXPreset& live = engine.settings.preset;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();

  struct Case {
    unsigned index;
    float value;
    float expected;
  };
  // Amount of CRUSH (0) and FILTER (7), then volume (19).
  const Case cases[] = {{0, 0.4f, 0.4f}, {0, 1.5f, 1.0f}, {0, -2.0f, 0.0f}, {0, inf, 1.0f},
                        {0, nan, 1.0f},  {7, -inf, 0.0f}, {7, nan, 0.0f},   {19, 3.0f, 1.0f},
                        {19, -1.0f, 0.0f}, {19, nan, 0.0f}, {19, 0.6f, 0.6f}};
  for (const Case& c : cases) {
    engine.applyHostParameter(c.index, c.value);
    const float stored = c.index == 19 ? live.scenes[0].volume : live.scenes[0].values[c.index];
    EXPECT_EQ(stored, c.expected) << c.index << " " << c.value;
  }

  engine.applyHostParameter(16, 2.0f);
  EXPECT_EQ(live.x, 1.0f);
  EXPECT_TRUE(live.xyDirty);
  live.xyDirty = false;
  engine.applyHostParameter(17, nan);
  EXPECT_EQ(live.y, 0.5f);
  EXPECT_FALSE(live.xyDirty);
  engine.applyHostParameter(17, -0.5f);
  EXPECT_EQ(live.y, 0.0f);
  live.xyDirty = false;

  // "scene" truncates and stays within 0..7; not running: written directly.
  const float scenes[] = {2.9f, 9.7f, -3.0f, 1e30f, nan};
  const int expected[] = {2, 7, 0, 7, 7};  // NaN is ignored
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t serial = engine.sceneSerial();
    engine.applyHostParameter(18, scenes[i]);
    EXPECT_EQ(live.currScene, expected[i]) << scenes[i];
    if (engine.sceneSerial() != serial) reported.push_back(engine.playingScene());
  }
  EXPECT_EQ(reported, (std::vector<int>{2, 7, 0, 7}));

  engine.applyHostParameter(20, 1.0f);  // no such parameter
  engine.setParameter(20, 1.0f);
}

TEST(TarvoFXEngine, HostWritesInTheXYMix) {
  TarvoFXEngine engine;
  TFXPreset& live = engine.settings.preset;
  live.currScene = 3;
  engine.setParameter(16, 0.125f);  // "x": the next block switches to the mix
  engine.setParameter(17, 0.25f);
  runBlock(engine);
  EXPECT_EQ(live.currScene, 8);
  EXPECT_FALSE(live.xyDirty);
  EXPECT_EQ(engine.settings.xyWeights[0], 1.0f);

  // Amounts and volume have no stored scene to go into while the mix
  // plays; the parameters keep showing the mix.
  const TFXScene mix = live.scenes[8];
  engine.setParameter(2, 0.9f);
  engine.setParameter(19, 0.1f);
  EXPECT_EQ(live.scenes[8].values[2], mix.values[2]);
  EXPECT_EQ(live.scenes[8].volume, mix.volume);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(live.scenes[k].values[2], 0.0f);
  EXPECT_EQ(engine.params[2]->value.load(), mix.values[2]);
  EXPECT_EQ(engine.params[19]->value.load(), mix.volume);
  EXPECT_EQ(live.currScene, 8);

  // "scene" leaves the mix, as a click on a scene does; amounts written
  // after it in the same block go into that scene.
  const std::uint32_t serial = engine.sceneSerial();
  engine.setParameter(18, 5.0f);
  engine.setParameter(2, 0.9f);
  engine.setParameter(19, 0.1f);
  EXPECT_EQ(live.currScene, 8);
  runBlock(engine);
  EXPECT_EQ(live.currScene, 5);
  EXPECT_EQ(live.scenes[5].values[2], 0.9f);
  EXPECT_EQ(live.scenes[5].volume, 0.1f);
  EXPECT_EQ(live.scenes[3].values[2], 0.0f);
  EXPECT_NE(engine.sceneSerial(), serial);
  EXPECT_EQ(engine.playingScene(), 5);

  // x then "scene" in one block: the scene plays.
  engine.setParameter(16, 0.9f);
  engine.setParameter(18, 1.0f);
  runBlock(engine);
  EXPECT_EQ(live.currScene, 1);
}

// Writes waiting for a block when the audio stops are older than the writes
// made while it is stopped, and than a preset loaded then: the first block
// after the restart keeps the newer values.
TEST(TarvoFXEngine, HostWritesLeftFromBeforeAStopNeverOverrideNewerOnes) {
  TarvoFXEngine engine;
  bool running = true;
  engine.isRunning = [&running] { return running; };
  TFXPreset& live = engine.settings.preset;
  engine.setParameter(2, 0.3f);
  engine.setParameter(16, 0.9f);  // would switch to the XY mix
  running = false;
  engine.setParameter(2, 0.6f);
  engine.setParameter(18, 4.0f);
  EXPECT_EQ(live.scenes[0].values[2], 0.6f);
  running = true;
  runBlock(engine);
  EXPECT_EQ(live.currScene, 4);
  EXPECT_EQ(live.scenes[0].values[2], 0.6f);

  engine.setParameter(5, 0.8f);
  running = false;
  auto doc = document("Loaded while stopped", 0.125f, 4);
  engine.deserialize(doc);
  running = true;
  runBlock(engine);
  EXPECT_EQ(live.scenes[4].values[5], 0.125f);
}

// After any scene change the parameters show what plays: the amounts and
// volume of the playing scene, and the scene.
TEST(TarvoFXEngine, ParametersShowWhatPlaysAfterSceneMixAndPresetChanges) {
  TarvoFXEngine engine;
  TFXPreset& live = engine.settings.preset;
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 16; ++i) live.scenes[k].values[i] = 0.01f * static_cast<float>(k * 16 + i);
    live.scenes[k].volume = 0.1f * static_cast<float>(k);
  }
  auto expectShown = [&](int scene) {
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(engine.params[static_cast<size_t>(i)]->value.load(), live.scenes[scene].values[i]) << i;
    EXPECT_EQ(engine.params[19]->value.load(), live.scenes[scene].volume);
  };
  engine.setParameter(18, 6.0f);
  runBlock(engine);
  expectShown(6);
  EXPECT_EQ(engine.params[18]->value.load(), 6.0f);

  engine.setParameter(16, 0.1f);
  runBlock(engine);
  ASSERT_EQ(live.currScene, 8);
  expectShown(8);
  EXPECT_EQ(engine.params[16]->value.load(), 0.1f);

  engine.isRunning = [] { return false; };
  auto doc = document("Shown", 0.75f, 2);
  engine.deserialize(doc);
  expectShown(2);
  EXPECT_EQ(engine.params[0]->value.load(), 0.75f);
  EXPECT_EQ(engine.params[18]->value.load(), 2.0f);
}

// Pending scene, XY mix, pending preset, pending order: a preset handed over
// wins over the XY mix computed in the same block, and an order handed over
// wins over the preset's.
TEST(TarvoFXEngine, HandOversAreAdoptedInTheirOrder) {
  TarvoFXEngine engine;
  engine.isRunning = [] { return true; };
  TFXPreset& live = engine.settings.preset;
  auto shifted = [](int by) {
    std::array<int, 16> order{};
    for (int i = 0; i < 16; ++i) order[static_cast<size_t>(i)] = (i + by) % 16;
    return order;
  };

  engine.selectScene(3);
  live.xyDirty = true;
  runBlock(engine);
  EXPECT_EQ(live.currScene, 8) << "the XY mix comes after the pending scene";

  live.currScene = 0;
  live.xyDirty = true;
  auto doc = document("Pending preset beats the mix", 0.25f, 2);
  engine.deserialize(doc);
  EXPECT_TRUE(engine.handOverOrder(shifted(5)));
  EXPECT_FALSE(engine.handOverOrder(shifted(7))) << "one order waits at a time";
  runBlock(engine);
  EXPECT_EQ(live.currScene, 2);
  EXPECT_FALSE(live.xyDirty);
  EXPECT_EQ(live.scenes[2].values[0], 0.25f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(live.order[i], (i + 5) % 16);
  EXPECT_FALSE(engine.presetWaiting());
  EXPECT_FALSE(engine.orderWaiting());

  engine.selectScene(6);
  doc = document("Preset beats the scene", 0.5f, 1);
  engine.deserialize(doc);
  runBlock(engine);
  EXPECT_EQ(live.currScene, 1);

  // Out-of-range hand-overs are dropped, never adopted.
  engine.selectScene(12);
  std::array<int, 16> twice = shifted(0);
  twice[0] = twice[1];
  EXPECT_TRUE(engine.handOverOrder(twice));
  const std::vector<int> before(live.order, live.order + 16);
  runBlock(engine);
  EXPECT_EQ(live.currScene, 1);
  EXPECT_EQ(std::vector<int>(live.order, live.order + 16), before);
  EXPECT_FALSE(engine.orderWaiting());
}

TEST(TarvoFXEngine, EffectsRunInTheUserOrderAfterTicksInNumberOrder) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  const int order[16] = {3, 0, 15, 7, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
  std::array<int, 16> handed{};
  std::copy(order, order + 16, handed.begin());
  engine.handOverOrder(handed);
  engine.beatPosition = 1.0;
  runBlock(engine);
  EXPECT_EQ(journal.processed, std::vector<int>(order, order + 16));
  ASSERT_EQ(journal.ticks.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(journal.ticks[static_cast<size_t>(i)].effect, i);
}

TEST(TarvoFXEngine, PresetLoadedWhileRunningArrivesWithTheNextBlock) {
  TarvoFXEngine engine;
  Loaded loaded;
  listen(engine, loaded);
  TFXPreset& live = engine.settings.preset;
  auto doc = document("Handed over to the audio thread", 0.75f, 4, true);
  engine.deserialize(doc);

  EXPECT_EQ(loaded.calls, 1);
  EXPECT_EQ(loaded.name, "Handed over to the audio thread");
  EXPECT_EQ(loaded.scene, 4);
  EXPECT_EQ(loaded.order[0], 15);
  EXPECT_TRUE(engine.presetWaiting());
  EXPECT_EQ(live.currScene, 0);
  EXPECT_EQ(live.scenes[4].values[0], 0.0f);
  EXPECT_EQ(live.order[0], 0);
  // Saving now writes the state the next block will have.
  std::vector<std::uint8_t> saved;
  engine.serialize(saved);
  EXPECT_EQ(saved, doc);

  runBlock(engine);
  EXPECT_FALSE(engine.presetWaiting());
  EXPECT_EQ(live.name, "Handed over to the audio thread");
  EXPECT_EQ(live.currScene, 4);
  EXPECT_EQ(live.scenes[4].values[0], 0.75f);
  EXPECT_EQ(live.order[0], 15);
  engine.serialize(saved);
  EXPECT_EQ(saved, doc);
}

TEST(TarvoFXEngine, RejectedDocumentsHandNothingOver) {
  for (bool running : {true, false}) {
    TarvoFXEngine engine;
    engine.isRunning = [running] { return running; };
    Loaded loaded;
    listen(engine, loaded);
    auto good = document("Good", 0.25f, 3);
    engine.deserialize(good);
    runBlock(engine);

    auto bad = bytesOf("{\"name\":\"Bad\",\"order\":[1,2,3]}");
    testsupport::LogCapture log;
    engine.deserialize(bad);
    EXPECT_NE(log.text().find("Error parsing in TFXPreset::deserialize()"), std::string::npos);
    EXPECT_FALSE(engine.presetWaiting());
    EXPECT_EQ(loaded.calls, 2);
    EXPECT_EQ(loaded.name, "Good");
    EXPECT_EQ(loaded.scene, 3);
    runBlock(engine);
    EXPECT_EQ(engine.settings.preset.name, "Good");
    EXPECT_EQ(engine.settings.preset.scenes[0].values[0], 0.25f);
  }
}

TEST(TarvoFXEngine, NotRunningLoadsStraightIntoTheLivePreset) {
  TarvoFXEngine engine;
  bool running = true;
  engine.isRunning = [&running] { return running; };
  Loaded loaded;
  listen(engine, loaded);

  // Handed over to blocks that never come, then the audio stops.
  auto first = document("First", 0.25f, 2, true);
  engine.deserialize(first);
  running = false;
  // Optional members absent: they keep the values of the first preset.
  auto second = bytesOf(
      "{\"name\":\"Second\",\"order\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],\"scenes\":[" +
      std::string(
          "{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]},{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,"
          "1,1,1]},{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]},{\"values\":[1,1,1,1,1,1,1,1,1,"
          "1,1,1,1,1,1,1]},{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]},{\"values\":[1,1,1,1,1,"
          "1,1,1,1,1,1,1,1,1,1,1]},{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]},{\"values\":[1,"
          "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}]}"));
  engine.deserialize(second);
  const TFXPreset& live = engine.settings.preset;
  EXPECT_FALSE(engine.presetWaiting());
  EXPECT_EQ(live.name, "Second");
  EXPECT_EQ(live.currScene, 2);
  EXPECT_EQ(live.scenes[2].values[3], 1.0f);
  EXPECT_EQ(live.order[0], 0);
  EXPECT_EQ(loaded.calls, 2);
  EXPECT_EQ(loaded.name, "Second");
  EXPECT_EQ(loaded.scene, 2);

  // Blocks that come later do not bring the old hand-over back.
  running = true;
  runBlock(engine);
  EXPECT_EQ(live.name, "Second");
  EXPECT_EQ(live.scenes[2].values[3], 1.0f);
}

// Members a document leaves out keep what the engine holds now, edits made
// since the last load included, not the values of an earlier hand-over.
TEST(TarvoFXEngine, AbsentOptionalMembersKeepTheLiveValues) {
  TarvoFXEngine engine;
  auto first = document("First", 0.25f, 2, false, 0.1f, 0.2f);
  engine.deserialize(first);
  runBlock(engine);
  TFXPreset& live = engine.settings.preset;
  live.x = 0.7f;  // the editor moves on
  live.holding = true;
  live.currScene = 5;
  live.scenes[3].volume = 0.4f;

  std::string doc = "{\"name\":\"Partial\",\"order\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],"
                    "\"scenes\":[";
  for (int k = 0; k < 8; ++k)
    doc += std::string(k ? "," : "") + "{\"values\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0.9]}";
  doc += "]}";
  auto bytes = bytesOf(doc);
  engine.deserialize(bytes);
  runBlock(engine);
  EXPECT_EQ(live.name, "Partial");
  EXPECT_EQ(live.x, 0.7f);
  EXPECT_EQ(live.y, 0.2f);
  EXPECT_TRUE(live.holding);
  EXPECT_EQ(live.currScene, 5);
  EXPECT_EQ(live.scenes[3].volume, 0.4f);
  EXPECT_EQ(live.scenes[3].values[15], 0.9f);
}

TEST(TarvoFXEngine, LaterLoadReplacesAPresetNotYetAdopted) {
  TarvoFXEngine engine;
  auto a = document("Alpha waits", 0.25f, 1);
  auto b = document("Bravo replaces it", 0.75f, 2);
  engine.deserialize(a);
  engine.deserialize(b);
  runBlock(engine);
  EXPECT_EQ(engine.settings.preset.name, "Bravo replaces it");
  EXPECT_EQ(engine.settings.preset.currScene, 2);
  EXPECT_EQ(engine.settings.preset.scenes[0].values[0], 0.75f);
}

// A preset saved in the XY mix must sound as saved from the first block: the
// effects read scene 8 at once, mixed from the stored scenes.
TEST(TarvoFXEngine, PresetSavedInTheXYMixSoundsRightAtOnce) {
  for (bool running : {true, false}) {
    TarvoFXEngine engine;
    engine.isRunning = [running] { return running; };
    Journal journal;
    enginetest::installRecorders(engine, journal);
    TFXPreset saved("Morph");
    saved.currScene = 8;
    saved.x = 0.375f;  // centre of cell B on the 4 by 2 grid
    saved.y = 0.25f;
    for (int i = 0; i < 16; ++i) saved.scenes[1].values[i] = 0.6f;
    saved.scenes[1].volume = 1.0f;
    std::vector<std::uint8_t> doc;
    saved.serialize(doc);

    engine.deserialize(doc);
    runBlock(engine);
    ASSERT_EQ(journal.amounts.size(), 16u);
    for (float a : journal.amounts) EXPECT_FLOAT_EQ(a, 0.6f) << "running " << running;
    EXPECT_EQ(engine.settings.preset.currScene, 8);
    EXPECT_FLOAT_EQ(engine.settings.preset.scenes[8].volume, 1.0f);
    EXPECT_FLOAT_EQ(engine.settings.xyWeights[1], 1.0f);
  }
}

TEST(TarvoFXEngine, SendPresetToUIReportsTheLiveState) {
  TarvoFXEngine engine;
  Loaded loaded;
  engine.sendPresetToUI();  // nothing bound: nothing called
  listen(engine, loaded);
  engine.settings.preset.name = "Shown";
  engine.settings.preset.holding = true;
  engine.settings.preset.currScene = 6;
  engine.sendPresetToUI();
  EXPECT_EQ(loaded.calls, 1);
  EXPECT_EQ(loaded.name, "Shown");
  EXPECT_TRUE(loaded.holding);
  EXPECT_EQ(loaded.scene, 6);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(loaded.order[static_cast<size_t>(i)], i);
}

TEST(TarvoFXEngine, DestructionIsLogged) {
  testsupport::LogCapture log;
  { TarvoFXEngine engine; }
  EXPECT_NE(log.text().find("[debug] ~TarvoFXEngine\n"), std::string::npos);
}

// The main thread loads and saves presets while the audio thread runs blocks
// and adopts them. Every saved document must be one whole preset: its name
// and its contents from the same load, never a torn mix.
TEST(TarvoFXEngine, SavedStateIsNeverTornByAHandOver) {
  TarvoFXEngine engine;
  const std::string alpha = "Alpha, a name well beyond any short-string buffer";
  const std::string bravo = "Bravo";
  auto docA = document(alpha, 0.25f, 1, false);
  auto docB = document(bravo, 0.75f, 6, true);

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    FloatBuffer in(128), out(128);
    while (!stop.load(std::memory_order_relaxed)) engine.process(in, out, 2);
  });
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Joiner() {
      stop = true;
      thread.join();
    }
  } joiner{stop, audio};

  int checked = 0;
  for (int i = 0; i < 1500; ++i) {
    engine.deserialize((i % 2) ? docB : docA);
    std::vector<std::uint8_t> saved;
    engine.serialize(saved);
    TFXPreset read("");
    ASSERT_TRUE(read.deserialize(saved));
    const bool isAlpha = read.name == alpha;
    ASSERT_TRUE(isAlpha || read.name == bravo) << read.name;
    for (int k = 0; k < 8; ++k)
      for (float v : read.scenes[k].values) ASSERT_EQ(v, isAlpha ? 0.25f : 0.75f) << read.name;
    ASSERT_EQ(read.currScene, isAlpha ? 1 : 6);
    for (int j = 0; j < 16; ++j) ASSERT_EQ(read.order[j], isAlpha ? j : 15 - j);
    ++checked;
  }
  EXPECT_EQ(checked, 1500);
  // The audio thread takes up the last one.
  while (engine.presetWaiting()) std::this_thread::yield();
  EXPECT_EQ(engine.settings.preset.name, bravo);
  EXPECT_EQ(engine.settings.preset.scenes[0].values[0], 0.75f);
}
