// Saving and restoring the state while the audio path is activated: with no
// block coming, with the render thread stopped in the middle of a block, and
// with blocks running, whose values a save must never mix.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/TarvoFXEngine.h"
#include "engine/effects/ChainEffect.h"
#include "support/RenderThreadHold.h"

namespace {

std::vector<std::uint8_t> stateDocument(const std::string& name, float amount, int scene) {
  TFXPreset p(name);
  p.currScene = scene;
  for (int k = 0; k < 8; ++k)
    for (float& v : p.scenes[k].values) v = amount;
  std::vector<std::uint8_t> bytes;
  p.serialize(bytes);
  return bytes;
}

TFXPreset savedState(TarvoFXEngine& engine) {
  std::vector<std::uint8_t> bytes;
  engine.serialize(bytes);
  TFXPreset read("");
  EXPECT_TRUE(read.deserialize(bytes));
  return read;
}

// Stands in for effect 0: once armed, the next block stops inside it until
// the test lets it go.
class HoldingEffect : public ChainEffect {
 public:
  HoldingEffect(AudioSettings& settings, std::string name, testsupport::RenderThreadHold& hold)
      : ChainEffect(settings, 0), name(std::move(name)), hold(hold) {}
  std::string getName() override { return name; }
  void process(FloatBuffer&) override { hold.passThrough(); }
  std::string name;
  testsupport::RenderThreadHold& hold;
};

void playOneBlock(TarvoFXEngine& engine) {
  FloatBuffer in(128), out(128);
  engine.process(in, out, 2);
}

}  // namespace

// Activated (the audio path counts as running) but no block ever comes: the
// save is the live state, the restore waits as a hand-over and a save
// after it is the restored state; the first block takes it up.
TEST(TarvoFXEngineState, SaveAndRestoreWithoutAnyBlock) {
  TarvoFXEngine engine;
  engine.isRunning = [] { return true; };
  engine.settings.preset.scenes[0].values[4] = 0.375f;
  EXPECT_EQ(savedState(engine).scenes[0].values[4], 0.375f);

  auto doc = stateDocument("Restored without a block", 0.625f, 3);
  engine.deserialize(doc);
  const TFXPreset afterRestore = savedState(engine);
  EXPECT_EQ(afterRestore.name, "Restored without a block");
  EXPECT_EQ(afterRestore.currScene, 3);
  EXPECT_EQ(afterRestore.scenes[5].values[9], 0.625f);

  playOneBlock(engine);
  EXPECT_EQ(engine.settings.preset.currScene, 3);
  EXPECT_EQ(engine.settings.preset.scenes[5].values[9], 0.625f);
}

// The render thread stops inside a block and stays there until the test has
// saved, restored and saved again: none of them waits for it.
TEST(TarvoFXEngineState, SaveAndRestoreWhileTheRenderThreadIsHeld) {
  TarvoFXEngine engine;
  engine.isRunning = [] { return true; };
  testsupport::RenderThreadHold hold;
  engine.fx.effects[0] = std::make_shared<HoldingEffect>(engine.settings, "CRUSH", hold);
  auto first = stateDocument("Playing", 0.25f, 1);
  engine.deserialize(first);
  playOneBlock(engine);

  hold.arm();
  std::thread render([&] { playOneBlock(engine); });
  hold.waitUntilInside();

  const TFXPreset during = savedState(engine);
  EXPECT_EQ(during.name, "Playing");
  EXPECT_EQ(during.currScene, 1);
  EXPECT_EQ(during.scenes[2].values[0], 0.25f);
  auto second = stateDocument("Restored while held", 0.75f, 6);
  engine.deserialize(second);
  const TFXPreset afterRestore = savedState(engine);
  EXPECT_EQ(afterRestore.name, "Restored while held");
  EXPECT_EQ(afterRestore.currScene, 6);
  EXPECT_EQ(afterRestore.scenes[2].values[0], 0.75f);

  hold.release();
  render.join();
  playOneBlock(engine);
  EXPECT_EQ(engine.settings.preset.currScene, 6);
  EXPECT_EQ(engine.settings.preset.scenes[2].values[0], 0.75f);
}

// Each block sets every amount and the volume of the playing scene to one
// value of its own (host writes delivered on the render thread, as render
// events are); every save while blocks run holds one block's values.
TEST(TarvoFXEngineState, SaveWhileBlocksRunHoldsOneBlocksValues) {
  TarvoFXEngine engine;
  engine.isRunning = [] { return true; };
  constexpr int kSaves = 2000;
  std::atomic<int> savesDone{0};
  std::atomic<int> blocks{0};
  std::thread render([&] {
    FloatBuffer in(64), out(64);
    for (int k = 0; savesDone.load(std::memory_order_acquire) < kSaves; ++k) {
      const float value = static_cast<float>(k % 97) / 96.0f;
      for (unsigned i = 0; i < 16; ++i) engine.setParameter(i, value);
      engine.setParameter(TarvoFXEngine::kParameterVolume, value);
      engine.process(in, out, 2);
      blocks.fetch_add(1, std::memory_order_release);
    }
  });
  // The first block has taken its values before the first save.
  while (blocks.load(std::memory_order_acquire) == 0) std::this_thread::yield();

  int mixed = 0;
  for (int n = 0; n < kSaves; ++n) {
    const TFXPreset state = savedState(engine);
    const TFXScene& scene = state.scenes[state.currScene];
    for (float v : scene.values)
      if (v != scene.values[0]) ++mixed;
    if (scene.volume != scene.values[0]) ++mixed;
    savesDone.fetch_add(1, std::memory_order_release);
  }
  render.join();
  EXPECT_EQ(mixed, 0);
}
