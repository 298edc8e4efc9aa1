// The real editor in the standalone view layer, driven through the scripted
// window system: what it draws when, and the desktop's keys and wheel.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/TarvoFXApp.h"
#include "editor/browser/PresetModal.h"
#include "editor/panels/TFXFader.h"
#include "editor/panels/XFaderModal.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/TFXButton.h"
#include "engine/TarvoFXEngine.h"
#include "framework/core/PresetManager.h"
#include "framework/ui/RootLayer.h"
#include "framework/ui/ScrollingList.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/Application.h"
#include "StandaloneTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"

namespace {

using Type = PlatformEvent::Type;

// Surface rectangle of a layer (the window is at scale 1: points are pixels).
Rectf onSurface(Layer* layer) {
  Rectf r(layer->x, layer->y, layer->width, layer->height);
  for (Layer* l = layer->getParent(); l != nullptr; l = l->getParent()) {
    r.x += l->x;
    r.y += l->y;
  }
  return r;
}

Key escapeKey() {
  Key key;
  key.keyCode = 41;  // keyboard usage of Escape
  key.characters = std::string(1, '\x1b');
  key.charactersIgnoringModifiers = key.characters;
  return key;
}

class StandaloneEditorTest : public testsupport::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    startApp({1024, 768});
    runFor(0.1);
  }
  // Steps the runner as its loop does, over `seconds` of the scripted clock.
  void runFor(double seconds) {
    testsupport::LogCapture quiet;
    const double end = system.clock + seconds;
    while (system.clock < end) {
      application->step();
      system.waitUntil(std::min(end, system.clock + 1.0 / 240));
    }
  }
  void click(Layer* layer) {
    const Rectf r = onSurface(layer);
    system.touch(Type::TouchesBegan, 1, r.x + r.width / 2, r.y + r.height / 2);
    system.touch(Type::TouchesEnded, 1, r.x + r.width / 2, r.y + r.height / 2);
    runFor(0.05);
  }
};

}  // namespace

// Once its animations have settled a still editor draws no frame at all;
// input, a resize or a value moved from outside brings frames back.
TEST_F(StandaloneEditorTest, AStillEditorDrawsNoFrame) {
  runFor(3);
  int before = system.presented;
  runFor(10);
  EXPECT_EQ(system.presented, before);

  system.touch(Type::TouchesBegan, 1, 5, 5);
  system.touch(Type::TouchesEnded, 1, 5, 5);
  runFor(0.05);
  EXPECT_GT(system.presented, before);
  runFor(3);
  before = system.presented;
  runFor(2);
  EXPECT_EQ(system.presented, before);

  // A value the host or the audio thread moves.
  engine->settings.preset.scenes[engine->settings.preset.currScene].values[3] = 0.77f;
  runFor(0.05);
  EXPECT_EQ(system.presented, before + 1);

  PlatformEvent resized;
  resized.type = Type::Resized;
  resized.size = {900, 700};
  system.push(resized);
  runFor(0.05);
  EXPECT_GE(system.presented, before + 2);
  runFor(3);
  before = system.presented;
  runFor(2);
  EXPECT_EQ(system.presented, before);
}

// A glide on the XY pad runs on the clock: the same distance in the same
// time whether frames come at 60 or at 20 a second.
TEST_F(StandaloneEditorTest, AnimationsRunOnElapsedTime) {
  click(editor->xyButton);
  ASSERT_TRUE(editor->xyModal->visible);
  TFXPreset& live = engine->settings.preset;
  auto glideFor = [&](double seconds, double frameInterval) {
    live.x = 0.2f;
    live.y = 0.5f;
    editor->xyModal->fader->velocity = glm::vec2(0.01f, 0);
    const double end = system.clock + seconds;
    testsupport::LogCapture quiet;
    while (system.clock < end - 1e-9) {
      application->step();
      system.waitUntil(system.clock + frameInterval);
    }
    return live.x;
  };
  const float fast = glideFor(0.25, 1.0 / 60);
  const float slow = glideFor(0.25, 1.0 / 20);
  // Counted in frames the slow run would have gone a third of the way; on
  // the clock they agree within one step of the glide.
  EXPECT_GT(fast, 0.28f);
  EXPECT_NEAR(slow, fast, 0.01f);
}

// Escape closes the topmost pop-up, as a tap outside it does.
TEST_F(StandaloneEditorTest, EscapeClosesTheTopmostPopUp) {
  click(editor->presetsSection);
  ASSERT_NE(editor->presetModal, nullptr);
  ASSERT_TRUE(editor->presetModal->visible);
  system.key(Type::KeyDown, escapeKey());
  system.key(Type::KeyUp, escapeKey());
  runFor(0.05);
  EXPECT_FALSE(editor->presetModal->visible);

  // The XY pad: closing it without a move keeps the scene it was opened on.
  editor->sceneSelector->onChange(2);
  editor->sceneSelector->selected = 2;
  click(editor->xyButton);
  ASSERT_TRUE(editor->xyModal->visible);
  system.key(Type::KeyDown, escapeKey());
  runFor(0.05);
  EXPECT_FALSE(editor->xyModal->visible);
  EXPECT_EQ(editor->sceneSelector->selected, 2);
  EXPECT_EQ(engine->settings.preset.currScene, 2);
}

// The wheel scrolls the list under the pointer.
TEST_F(StandaloneEditorTest, WheelScrollsThePresetList) {
  {
    testsupport::LogCapture quiet;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(engine->getPresetManager()->savePreset("Preset " + std::to_string(i)));
  }
  click(editor->presetsSection);
  PresetModal& browser = *editor->presetModal;
  browser.showList(1);
  ScrollingList& list = *browser.list;
  ASSERT_GT(list.content->height, list.height);
  const Rectf r = onSurface(&list);
  system.wheel(r.x + r.width / 2, r.y + r.height / 2, 0, -3);  // towards the end
  runFor(1);
  const float down = list.content->y;
  EXPECT_LT(down, -20);
  system.wheel(r.x + r.width / 2, r.y + r.height / 2, 0, 2);
  runFor(1);
  EXPECT_GT(list.content->y, down);
  // Outside the list the wheel moves nothing.
  runFor(3);
  const float rest = list.content->y;
  system.wheel(2, 2, 0, -3);
  runFor(1);
  EXPECT_NEAR(list.content->y, rest, 0.1f);
}
