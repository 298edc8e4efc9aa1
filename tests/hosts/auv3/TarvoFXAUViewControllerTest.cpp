/*
 * Tests the view controller that hosts the real editor inside the audio unit extension, drawing
 * into an off-screen GL surface. The fixture makes a scripted 512 by 335 window system current
 * before it builds the controller, creates the audio unit, calls the two appearance methods and
 * draws one frame. Tests then either walk the editor's layer tree or send touches through the GL
 * view and watch the host's parameter tree. TearDown destroys the controller before it unhooks the
 * window system.
 */
#include "hosts/auv3/TarvoFXAUViewController.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/TarvoFXApp.h"
#include "editor/browser/ChromaticKeyboard.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/FXSliderSection.h"
#include "editor/widgets/TFXButton.h"
#include "framework/core/Plugin.h"
#include "framework/ui/EventDispatcher.h"
#include "framework/ui/RootLayer.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/view/LumoKitView.h"
#include "platform/app/AlertHost.h"
#include "platform/app/ScriptedWindowSystem.h"
#include "platform/app/Window.h"
#include "platform/app/WindowSystem.h"
#include "platform/audiounit/AudioUnitParameterTree.h"
#include "support/GLContext.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"

namespace {

// Depth first, each parent before its children, so the list holds the whole subtree under `layer`,
// starting with `layer` itself.
void collect(Layer* layer, std::vector<Layer*>& out) {
  out.push_back(layer);
  for (int i = 0; i < layer->getNumChildren(); ++i) collect(layer->getChild(i), out);
}

// The extension as a host meets it: the real editor over the built data
// folder, in a 512 by 335 point window at scale 1.
class TarvoFXAUViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context.ok()) << context.error();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    system.size = {512, 335};
    system.scale = 1;
    // Each time the window binds its drawable, the test's off-screen surface is bound, so frames
    // land in that surface.
    system.onBindDrawable = [this] { surface.bind(); };
    WindowSystem::setCurrent(&system);
    // Swallows the log lines the controller writes while it starts; the test does not check them.
    testsupport::LogCapture quiet;
    controller = std::make_unique<TarvoFXAUViewController>();
    controller->view().setFrame({0, 0, 512, 335});
    controller->view().setWindow(&window);
    AudioUnitError error;
    ASSERT_NE(controller->createAudioUnit(LumoEffectAU::extensionDescription(), &error), nullptr)
        << error.message;
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
    ASSERT_NE(controller->getEditor(), nullptr);
    frame();
  }
  void TearDown() override {
    {
      testsupport::LogCapture quiet;
      controller.reset();
    }
    // The shared alert host lives on after the fixture, so it is emptied here.
    AlertHost::shared().clear();
    // The current window system is reset only if it is still this fixture's own.
    if (WindowSystem::current() == &system) WindowSystem::setCurrent(nullptr);
  }

  void frame() {
    testsupport::LogCapture quiet;
    controller->getGLView()->display();
  }
  // A reference dynamic_cast throws std::bad_cast if the editor is of another type, rather than
  // returning null.
  TarvoFXApp& editor() { return dynamic_cast<TarvoFXApp&>(*controller->getEditor()); }
  std::vector<Layer*> layers() {
    std::vector<Layer*> all;
    collect(editor().root, all);
    return all;
  }

  testsupport::GLContext& context = testsupport::GLContext::get();
  testsupport::GLSurface surface{512, 335};
  testsupport::ScopedEnvironmentVariable dataDir{"TARVOFX_DATA_DIR",
                                                 std::string(TARVO_BINARY_DIR) + "/data"};
  testsupport::TempDocumentsFolder documents;
  ScriptedWindowSystem system;
  Window window{{0, 0, 512, 335}};
  std::unique_ptr<TarvoFXAUViewController> controller;
};

}  // namespace

TEST_F(TarvoFXAUViewControllerTest, TheEditorFillsTheViewWithoutStandaloneControls) {
  ASSERT_TRUE(controller->getGLView()->getEventDispatcher()->setupDone);
  EXPECT_EQ(editor().plugin, controller->getPlugin().get());
  EXPECT_EQ(controller->graphics().width, 512);
  EXPECT_EQ(controller->graphics().height, 335);
  RootLayer* root = editor().root;
  EXPECT_EQ(root->x, 0);
  EXPECT_EQ(root->y, 0);
  EXPECT_EQ(root->width, 512);
  EXPECT_EQ(root->height, 335);
  ASSERT_NE(editor().sliders, nullptr);
  // Checks every layer in the tree: none may be the keyboard or one of the standalone-only
  // buttons.
  for (Layer* layer : layers()) {
    EXPECT_EQ(dynamic_cast<ChromaticKeyboard*>(layer), nullptr);
    if (auto* button = dynamic_cast<TFXButton*>(layer)) {
      EXPECT_NE(button->text, "ENABLE MIC");
      EXPECT_NE(button->text, "DEMO SONG");
    }
  }
}

// A finger on an effect slider, dragged to the top: the host's parameter
// tree hears every value, ending at the full amount.
TEST_F(TarvoFXAUViewControllerTest, ASliderMoveReachesTheHostsParameterTree) {
  std::vector<std::pair<std::uint64_t, float>> seen;
  auto tree = controller->getAudioUnit()->parameterTree();
  tree->addParameterObserver(
      [&seen](std::uint64_t address, float value) { seen.emplace_back(address, value); });

  // The slider at index 2 reports parameter address 2, as the loop below checks.
  FXSlider* slider = editor().sliders->sliders.at(2);
  ASSERT_NE(slider, nullptr);
  const Rectf r = slider->getAbsoluteRect(*slider);
  ASSERT_GT(r.height, 4);
  const double x = r.x + r.width / 2;
  LumoKitView* view = controller->getGLView();
  // One touch id runs through began, moved and ended, so all three belong to the same finger.
  view->touchesBegan({Touch{7, {x, r.y + r.height / 2}}});
  frame();
  // The finger goes 20 points above the slider's top edge, past its range, so the last value is
  // the full 1.0.
  view->touchesMoved({Touch{7, {x, r.y - 20}}});
  frame();

  ASSERT_FALSE(seen.empty());
  for (const auto& [address, value] : seen) EXPECT_EQ(address, 2u);
  EXPECT_FLOAT_EQ(seen.back().second, 1.0f);
  EXPECT_FLOAT_EQ(tree->parameterWithAddress(2)->value(), 1.0f);
  view->touchesEnded({Touch{7, {x, r.y - 20}}});
  frame();
}
