// The notify port: a change of the stored state that the host cannot see
// through a control port (a preset loaded through the unit, an editor's hold,
// order or name) is told with exactly one state:StateChanged event; a control
// port's change or a restore tells nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "LilvHost.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "support/AllocationCounter.h"
#include "support/ScopedEnvironmentVariable.h"

using lilvhost::Instance;
using lilvhost::World;

namespace {

class Lv2StateChangedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(World::get().plugin, nullptr) << "the bundle is not in " TARVO_BINARY_DIR; }

  static LumoEffectAU& unitOf(Instance& instance) {
    return *static_cast<Lv2Effect*>(lilv_instance_get_handle(instance.get()))->audioUnit();
  }
  static TarvoFXEngine& engineOf(Instance& instance) {
    return *dynamic_cast<TarvoFXEngine*>(unitOf(instance).getPlugin().get());
  }
  // A running instance past its first block, which tells nothing.
  static void start(Instance& instance, bool notify = true) {
    instance.connectAll(notify);
    instance.activate();
    instance.run(64);
  }

  testsupport::ScopedEnvironmentVariable data{"TARVOFX_DATA_DIR",
                                              TARVO_BINARY_DIR "/lv2/Tarvo FX AUv3.lv2/data"};
};

}  // namespace

TEST_F(Lv2StateChangedTest, APresetLoadedThroughTheUnitIsToldOnce) {
  Instance instance;
  ASSERT_TRUE(instance);
  start(instance);
  EXPECT_EQ(instance.stateChangedEvents(), 0);
  const auto presets = unitOf(instance).factoryPresets();
  ASSERT_GE(presets.size(), 2u);
  unitOf(instance).setCurrentPreset(presets[1]);
  // A block without frames keeps the news for the next one.
  instance.run(0);
  EXPECT_EQ(instance.stateChangedEvents(), 0);
  instance.run(64);
  EXPECT_EQ(instance.stateChangedEvents(), 1);
  instance.run(64);
  EXPECT_EQ(instance.stateChangedEvents(), 0);
}

TEST_F(Lv2StateChangedTest, AnEditorsChangeIsToldOnceWithoutAllocating) {
  Instance instance;
  ASSERT_TRUE(instance);
  start(instance);
  TarvoFXEngine& engine = engineOf(instance);
  // Two changes before a block are one piece of news.
  engine.stateEdited();
  engine.stateEdited();
  {
    testsupport::AllocationCounter counter;
    instance.run(256);
    EXPECT_EQ(counter.count(), 0u);
  }
  EXPECT_EQ(instance.stateChangedEvents(), 1);
  instance.run(256);
  EXPECT_EQ(instance.stateChangedEvents(), 0);
}

TEST_F(Lv2StateChangedTest, ControlPortsAndRestoresTellNothing) {
  Instance source;
  ASSERT_TRUE(source);
  start(source);
  source.controls[2] = 0.7f;
  source.run(64);
  LilvState* state = source.saveState();
  ASSERT_NE(state, nullptr);

  Instance instance;
  ASSERT_TRUE(instance);
  start(instance);
  struct Step {
    const char* what;
    int port;  // -1: restore the state
    float value;
  };
  const Step steps[] = {{"an amount", 3, 0.55f},   {"the scene", 18, 4.0f}, {"x", 16, 0.2f},
                        {"the volume", 19, 0.5f}, {"a restore", -1, 0.0f}, {"a restore again", -1, 0.0f}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.port < 0)
      instance.restoreState(state);
    else
      instance.controls[static_cast<std::size_t>(step.port)] = step.value;
    instance.run(64);
    EXPECT_EQ(instance.stateChangedEvents(), 0);
  }
  lilv_state_free(state);
}

TEST_F(Lv2StateChangedTest, WithoutANotifyPortAChangePlaysOn) {
  Instance instance;
  ASSERT_TRUE(instance);
  start(instance, false);
  engineOf(instance).stateEdited();
  std::fill(instance.inL.begin(), instance.inL.end(), 0.25f);
  std::fill(instance.inR.begin(), instance.inR.end(), 0.25f);
  for (int i = 0; i < 4; ++i) instance.run(256);
  for (std::size_t i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(instance.outL[i]));
  EXPECT_GT(std::fabs(instance.outL[255]), 0.0f);
}
