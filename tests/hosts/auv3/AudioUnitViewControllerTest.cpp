/*
 * Runs AudioUnitViewController over a real GL context and a scripted window system. The controller
 * creates the audio unit and its plug-in on request and builds the editor through a factory on the
 * first appearance after the unit exists. It then forwards appearance, memory warnings and layout
 * to that editor. The fixture's factory records each plug-in it receives and returns a
 * RecordingEditor, whose list of calls lets tests check what arrived and in what order. Parameter
 * edits made through the editor's plug-in reach the unit's parameter tree.
 */
#include "hosts/auv3/AudioUnitViewController.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Plugin.h"
#include "framework/ui/EventDispatcher.h"
#include "framework/ui/PluginEditor.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/view/LumoKitView.h"
#include "hosts/view/LumoKitViewController.h"
#include "platform/app/AlertHost.h"
#include "platform/app/ScriptedWindowSystem.h"
#include "platform/app/Window.h"
#include "platform/app/WindowSystem.h"
#include "platform/audiounit/AudioUnitParameterTree.h"
#include "support/GLContext.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace {

// A stand-in editor that records what the view controller tells it.
class RecordingEditor : public PluginEditor {
 public:
  // Points the editor at the plug-in it was built for; tests compare this pointer with the
  // controller's plug-in.
  RecordingEditor(Graphics& g, Plugin* edited) : PluginEditor(g) { plugin = edited; }
  void setup() override { calls.push_back("setup"); }
  void resized() override {
    // Records the graphics size at the moment of the call, so a resize check shows the pixel size
    // that was handed over.
    calls.push_back("resized " + std::to_string(g.width) + "x" + std::to_string(g.height));
  }
  void memoryWarning() override { calls.push_back("memoryWarning"); }
  void viewAppeared() override { calls.push_back("appeared"); }
  void viewDisappearing() override { calls.push_back("disappearing"); }
  // The same 500 by 800 as the preferred content size the controller reports.
  std::pair<int, int> getPreferredSize() override { return {500, 800}; }

  // Each hook appends here in call order; tests clear the list to look at one phase at a time.
  std::vector<std::string> calls;
};

// GL, a scripted window system (scale 2, frames into a 200 by 100 surface),
// empty data and documents folders, and a controller whose editor factory
// records every call.
class AudioUnitViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends the test at once when no GL context could be made, since frames need one.
    ASSERT_TRUE(context.ok()) << context.error();
    // Scissor and blend are turned off so drawing starts from a known GL state.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    system.size = {100, 50};
    // Scale 2 is why a 300 by 200 window later resizes the editor to 600 by 400.
    system.scale = 2;
    // Binding the test surface whenever a drawable is requested gives frames somewhere to draw.
    system.onBindDrawable = [this] { surface.bind(); };
    // Set current before the controller is built; TearDown clears it only if it is still this one.
    WindowSystem::setCurrent(&system);
    controller = std::make_unique<AudioUnitViewController>(
        [this](Graphics& g, std::shared_ptr<Plugin> plugin) -> std::shared_ptr<App> {
          // Kept so tests can count factory calls and compare the plug-in with the controller's.
          factoryPlugins.push_back(plugin);
          // Set here so a test can tell whether a size seen later came from the factory or from a
          // frame.
          g.width = 1024;
          g.height = 670;
          return std::make_shared<RecordingEditor>(g, plugin.get());
        });
    // The host view starts at 100 by 50 points, the size the GL view takes when it is built.
    controller->view().setFrame({0, 0, 100, 50});
  }
  void TearDown() override {
    // Destroying the controller logs; the capture keeps that out of the test output.
    testsupport::LogCapture quiet;
    controller.reset();
    AlertHost::shared().clear();
    if (WindowSystem::current() == &system) WindowSystem::setCurrent(nullptr);
  }

  void makeUnit() {
    testsupport::LogCapture quiet;
    AudioUnitError error;
    // An ASSERT in a helper returns only from the helper, so the calling test carries on even if
    // creation failed.
    ASSERT_NE(controller->createAudioUnit(LumoEffectAU::extensionDescription(), &error), nullptr);
  }
  void frame() {
    testsupport::LogCapture quiet;
    // One display pass; after it the event dispatcher reports setup as done.
    controller->getGLView()->display();
  }
  // The cast holds because the fixture's factory only ever builds RecordingEditor.
  RecordingEditor& editor() { return static_cast<RecordingEditor&>(*controller->getEditor()); }

  testsupport::GLContext& context = testsupport::GLContext::get();
  testsupport::GLSurface surface{200, 100};
  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  ScriptedWindowSystem system;
  // A window for tests that need the view to be in one; the view has no window until setWindow is
  // called.
  Window window{{0, 0, 100, 50}};
  std::vector<std::shared_ptr<Plugin>> factoryPlugins;
  std::unique_ptr<AudioUnitViewController> controller;
};

}  // namespace

TEST_F(AudioUnitViewControllerTest, StartsEmptyAndAsksForAPortraitView) {
  EXPECT_EQ(controller->preferredContentSize.width, 500);
  EXPECT_EQ(controller->preferredContentSize.height, 800);
  EXPECT_EQ(controller->getAudioUnit(), nullptr);
  EXPECT_EQ(controller->getPlugin(), nullptr);
  EXPECT_EQ(controller->getEditor(), nullptr);
}

TEST_F(AudioUnitViewControllerTest, MakesTheUnitAndKeepsItsPlugin) {
  testsupport::LogCapture log;
  AudioUnitError error;
  std::shared_ptr<AudioUnitBase> unit =
      controller->createAudioUnit(LumoEffectAU::extensionDescription(), &error);
  ASSERT_NE(unit, nullptr);
  // The returned unit and the stored one are the same object; the cast only makes the pointer
  // types comparable.
  EXPECT_EQ(unit, std::static_pointer_cast<AudioUnitBase>(controller->getAudioUnit()));
  ASSERT_NE(controller->getPlugin(), nullptr);
  EXPECT_EQ(controller->getPlugin(), controller->getAudioUnit()->getPlugin());
  EXPECT_NE(log.text().find("LUMO: createAudioUnitWithComponentDescription"), std::string::npos);
  EXPECT_TRUE(factoryPlugins.empty());  // the editor waits for the view
}

// A host that shows the view before asking for the unit gets an empty view;
// the next appearance after the unit exists builds the editor, once.
TEST_F(AudioUnitViewControllerTest, BuildsTheEditorOnTheFirstAppearanceWithAUnit) {
  {
    testsupport::LogCapture log;
    // With no window the controller logs 'Window null', and with no unit yet it builds nothing.
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
    EXPECT_NE(log.text().find("Window null"), std::string::npos);
  }
  EXPECT_TRUE(factoryPlugins.empty());
  EXPECT_TRUE(controller->view().subviews().empty());

  makeUnit();
  controller->view().setWindow(&window);
  // viewWillAppear is the call that runs the factory once a unit exists.
  controller->viewWillAppear(false);
  ASSERT_EQ(factoryPlugins.size(), 1u);
  EXPECT_EQ(factoryPlugins[0], controller->getPlugin());
  ASSERT_NE(controller->getEditor(), nullptr);
  EXPECT_EQ(controller->getEditor()->plugin, controller->getPlugin().get());
  LumoKitView* glView = controller->getGLView();
  ASSERT_NE(glView, nullptr);
  // The GL view belongs to an inner view controller, and the editor points back to that same
  // controller.
  EXPECT_EQ(glView, controller->getGLViewController()->getView());
  EXPECT_EQ(glView->getApp(), controller->getEditor());
  EXPECT_EQ(controller->getEditor()->viewController, controller->getGLViewController());
  // The GL view takes the host view's 100 by 50 frame.
  EXPECT_EQ(glView->bounds().width, 100);
  EXPECT_EQ(glView->bounds().height, 50);
  ASSERT_EQ(controller->view().subviews().size(), 1u);
  EXPECT_EQ(controller->view().subviews()[0], glView);
  // The factory sized the surface; the first frame replaces it.
  EXPECT_EQ(controller->graphics().width, 1024);

  {
    testsupport::LogCapture log;
    controller->viewDidAppear(false);
    EXPECT_NE(log.text().find("LUMO: viewDidAppear"), std::string::npos);
    // With a window set, appearing no longer reports a null window.
    EXPECT_EQ(log.text().find("Window null"), std::string::npos);
  }
  // A second disappear and appear cycle must reuse the editor and GL view rather than build them
  // again.
  controller->viewWillDisappear(false);
  controller->viewWillAppear(false);
  controller->viewDidAppear(false);
  EXPECT_EQ(factoryPlugins.size(), 1u);
  EXPECT_EQ(controller->getGLView(), glView);
  EXPECT_EQ(controller->view().subviews().size(), 1u);
  // Only did-appear and will-disappear reach the editor here; no setup or resized entries appear
  // because no frame was drawn.
  EXPECT_EQ(editor().calls, (std::vector<std::string>{"appeared", "disappearing", "appeared"}));
}

TEST_F(AudioUnitViewControllerTest, MemoryWarningsReachTheEditorOnceItIsSetUp) {
  makeUnit();
  controller->view().setWindow(&window);
  controller->viewWillAppear(false);
  // Not delivered yet: the editor has not been set up.
  controller->didReceiveMemoryWarning();
  EXPECT_TRUE(editor().calls.empty());

  frame();
  ASSERT_TRUE(controller->getGLView()->getEventDispatcher()->setupDone);
  // The setup and resize calls from the frame are cleared so that only the warnings remain.
  editor().calls.clear();
  controller->didReceiveMemoryWarning();
  controller->didReceiveMemoryWarning();
  EXPECT_EQ(editor().calls, (std::vector<std::string>{"memoryWarning", "memoryWarning"}));
}

TEST_F(AudioUnitViewControllerTest, LayoutFollowsTheHostViewWhileInAWindow) {
  makeUnit();
  // No window is set here, yet the editor is still built.
  controller->viewWillAppear(false);
  LumoKitView* glView = controller->getGLView();
  frame();
  editor().calls.clear();

  // Not in a window: reported, nothing changes.
  controller->view().setFrame({0, 0, 300, 200});
  {
    testsupport::LogCapture log;
    // Outside a window the layout pass is only reported: the GL view stays 100 wide and the editor
    // hears nothing.
    controller->viewDidLayoutSubviews();
    EXPECT_NE(log.text().find("Window null"), std::string::npos);
  }
  EXPECT_EQ(glView->bounds().width, 100);
  EXPECT_TRUE(editor().calls.empty());

  // In a window: the GL view takes the frame, the editor the window's size
  // in pixels (scale 2).
  Window big{{0, 0, 300, 200}};
  controller->view().setWindow(&big);
  controller->viewDidLayoutSubviews();
  EXPECT_EQ(glView->bounds().width, 300);
  EXPECT_EQ(glView->bounds().height, 200);
  // 300 by 200 points at scale 2 gives 600 by 400 pixels, and that is the only call.
  EXPECT_EQ(editor().calls, (std::vector<std::string>{"resized 600x400"}));

  testsupport::LogCapture log;
  // A size transition is only logged; the editor gets no further call.
  controller->viewWillTransitionToSize({10, 10});
  EXPECT_NE(log.text().find("LUMO: Size change whaaa"), std::string::npos);
  EXPECT_EQ(editor().calls.size(), 1u);
}

// What the editor writes through the plug-in reaches the host's observers
// of the unit's parameter tree.
TEST_F(AudioUnitViewControllerTest, EditorEditsReachTheHostsParameterTree) {
  makeUnit();
  controller->viewWillAppear(false);
  std::vector<std::pair<std::uint64_t, float>> seen;
  auto tree = controller->getAudioUnit()->parameterTree();
  // The observer sees each value change together with its address.
  tree->addParameterObserver([&seen](std::uint64_t address, float value) { seen.emplace_back(address, value); });

  // Address 3 in the tree and index 3 in the plug-in name the same parameter, so one edit shows up
  // in both.
  controller->getEditor()->plugin->setParameterFromEditor(3, 0.625f);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 3u);
  EXPECT_EQ(seen[0].second, 0.625f);
  EXPECT_EQ(tree->parameterWithAddress(3)->value(), 0.625f);
  EXPECT_EQ(controller->getPlugin()->params[3]->value.load(), 0.625f);
}
