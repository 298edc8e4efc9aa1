/*
 * Checks the App base class and its PluginEditor and RootLayer: a new app owns a root layer that
 * draws with the Graphics it was given, its dialogs point back to it, platform pointers start null
 * and the hooks called here leave the buffers, the layer tree and the focus map untouched.
 * Destroying an app deletes its whole layer tree and clears the focus entries that pointed into
 * it.
 */
#include "framework/ui/App.h"

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/ui/PluginEditor.h"
#include "framework/ui/RootLayer.h"

TEST(App, NewAppHasARootLayerAndNoPlatformPointers) {
  Graphics g;
  App app(g);
  ASSERT_NE(app.root, nullptr);
  EXPECT_EQ(app.root->name, "root");
  EXPECT_EQ(&app.root->g, &g);
  EXPECT_EQ(&app.g, &g);
  EXPECT_EQ(app.dialogs.app, &app);
  EXPECT_EQ(app.viewController, nullptr);
  EXPECT_EQ(app.window, nullptr);
  // No main thread is recorded yet, so even the constructing thread is not reported as main.
  EXPECT_FALSE(app.mainThreadRunner.isMainThread());
}

TEST(App, BareHooksDoNothingAndAnswerFalse) {
  Graphics g;
  App app(g);
  EXPECT_FALSE(app.isHeadless());
  EXPECT_FALSE(app.openUrl("file:///tmp/x.wav"));
  float samples[4] = {1, 2, 3, 4};
  app.audioIn(samples, 2, 2);
  app.audioOut(samples, 2, 2);
  // The audio hooks leave the buffers untouched.
  EXPECT_EQ(samples[0], 1);
  EXPECT_EQ(samples[3], 4);
  app.keyDown(1);
  app.keyUp(1);
  app.setPaused(true);
  app.touchDown(1, 2, 0);
  app.touchMoved(1, 2, 0);
  app.touchUp(1, 2, 0);
  app.resized();
  app.memoryWarning();
  app.setup();
  app.update();
  app.draw();
  app.drawAfterUI();
  app.willTerminate();
  app.didEnterBackground();
  app.willEnterForeground();
  EXPECT_EQ(app.root->getNumChildren(), 0);
  EXPECT_TRUE(g.focusedLayers.empty());
}

namespace {

struct CountedLayer : Layer {
  // Counts live instances through a shared int, so the test sees whether destruction reached
  // nested layers too.
  CountedLayer(Graphics& g, int& alive) : Layer(g, "counted"), alive(alive) { ++alive; }
  ~CountedLayer() override { --alive; }
  int& alive;
};

class TestEditor : public PluginEditor {
 public:
  using PluginEditor::PluginEditor;
  std::pair<int, int> getPreferredSize() override { return {1024, 256}; }
};

}  // namespace

TEST(App, DestroyingTheAppDeletesItsLayerTreeAndItsTouches) {
  Graphics g;
  int alive = 0;
  {
    App app(g);
    Layer* panel = app.root->addChild(new CountedLayer(g, alive));
    panel->addChild(new CountedLayer(g, alive));
    // The Graphics outlives the app, so the focus entry for touch 3 must be erased along with the
    // panel it names.
    g.focusedLayers[3] = panel;
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(g.focusedLayers.empty());
}

TEST(PluginEditor, StartsWithoutAPluginAndKeepsTheAppDefaults) {
  Graphics g;
  TestEditor editor(g);
  EXPECT_EQ(editor.plugin, nullptr);
  EXPECT_EQ(editor.getPreferredSize(), std::make_pair(1024, 256));
  editor.viewAppeared();
  editor.viewDisappearing();
  EXPECT_EQ(editor.root->name, "root");
  EXPECT_FALSE(editor.openUrl("x"));
}

TEST(RootLayer, IsNamedRootAndTransparent) {
  Graphics g;
  RootLayer root(g);
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.color, glm::vec4(1, 1, 1, 0));
  EXPECT_EQ(root.getParent(), nullptr);
  EXPECT_FALSE(root.interactive);
  EXPECT_TRUE(root.visible);
}
