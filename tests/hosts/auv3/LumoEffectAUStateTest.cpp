// The unit's state saved and restored while its render resources are
// allocated: before any render call, and while the render thread is held in
// the middle of one (inside the host's musical-context block).

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "RenderTestHost.h"
#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "support/RenderThreadHold.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace {

// Builds a saved-state dictionary: a preset with the given name and current scene, every value of
// every scene set to amount, serialized under the key data.
Dictionary stateOf(const std::string& name, float amount, int scene) {
  TFXPreset preset(name);
  preset.currScene = scene;
  for (int k = 0; k < TFXPreset::kNumScenes; ++k)
    for (float& v : preset.scenes[k].values) v = amount;
  Dictionary state;
  preset.serialize(state["data"]);
  return state;
}

// Reads the preset back from a state dictionary. A failed parse fails the test but still returns
// the preset constructed with an empty name.
TFXPreset presetIn(const Dictionary& state) {
  TFXPreset preset("");
  std::vector<std::uint8_t> bytes = state.at("data");
  EXPECT_TRUE(preset.deserialize(bytes));
  return preset;
}

}  // namespace

TEST(LumoEffectAUState, SaveAndRestoreWhileAllocatedWithoutRendering) {
  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  LumoEffectAU unit(LumoEffectAU::extensionDescription());
  AudioUnitError error;
  ASSERT_TRUE(unit.allocateRenderResources(&error));
  ASSERT_TRUE(unit.isRunning());

  unit.setFullState(stateOf("Restored, never rendered", 0.375f, 4));
  const TFXPreset saved = presetIn(unit.fullState());
  EXPECT_EQ(saved.name, "Restored, never rendered");
  EXPECT_EQ(saved.currScene, 4);
  // Scene 1 is checked while scene 4 is current, which shows the scenes that are not current were
  // restored too.
  EXPECT_EQ(saved.scenes[1].values[6], 0.375f);
  unit.deallocateRenderResources();
}

TEST(LumoEffectAUState, SaveAndRestoreWhileTheRenderThreadIsHeld) {
  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  LumoEffectAU unit(LumoEffectAU::extensionDescription());
  // The host's musical-context block: once armed, the next render call stops
  // in it until the test lets it go.
  testsupport::RenderThreadHold held;
  unit.musicalContextBlock = [&held](double* tempo, double*, std::int64_t*, double* beat,
                                     std::int64_t*, double*) {
    // passThrough runs first, so once armed the render thread stops here before tempo and beat are
    // written.
    held.passThrough();
    *tempo = 120;
    *beat = 0;
    return true;
  };
  AudioUnitError error;
  ASSERT_TRUE(unit.allocateRenderResources(&error));
  const RenderBlock block = unit.renderBlock();
  rendertest::StereoSource source;
  source.left.assign(256, 0.0f);
  source.right.assign(256, 0.0f);
  const PullInputBlock pull = source.block();
  auto renderOnce = [&] {
    rendertest::StereoOutput out(256);
    AudioTimeStamp time;
    time.sampleTime = 0;
    std::uint32_t flags = 0;
    return block(&flags, &time, 256, 0, &out.list, nullptr, pull);
  };
  // State is set and one render runs before arming, so the unit has already rendered when the held
  // call begins.
  unit.setFullState(stateOf("Playing", 0.25f, 2));
  ASSERT_EQ(renderOnce(), 0);

  held.arm();
  std::thread render([&] { renderOnce(); });
  // From here the render thread is parked inside the musical-context block, in the middle of a
  // render, while this thread saves and restores state.
  held.waitUntilInside();

  EXPECT_EQ(presetIn(unit.fullState()).name, "Playing");
  unit.setFullState(stateOf("Restored while held", 0.625f, 5));
  const TFXPreset saved = presetIn(unit.fullState());
  EXPECT_EQ(saved.name, "Restored while held");
  EXPECT_EQ(saved.currScene, 5);
  EXPECT_EQ(saved.scenes[0].values[3], 0.625f);

  held.release();
  // The held render has finished, yet the engine still holds the state restored during it: the
  // render in flight did not overwrite it.
  render.join();
  auto& engine = static_cast<TarvoFXEngine&>(*unit.getPlugin());
  EXPECT_EQ(engine.settings.preset.currScene, 5);
  EXPECT_EQ(engine.settings.preset.scenes[0].values[3], 0.625f);
  unit.deallocateRenderResources();
}
