#pragma once

// Test doubles of the view layer's tests and the standalone host's: an app
// that records the hooks the view layer calls, and a fixture with the
// headless GL context, a scripted window system and a temporary documents
// folder.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "platform/app/AlertHost.h"
#include "platform/app/ScriptedWindowSystem.h"
#include "platform/app/WindowSystem.h"
#include "support/GLContext.h"
#include "support/TempDocumentsFolder.h"

namespace testsupport {

class RecordingApp : public App {
 public:
  explicit RecordingApp(Graphics& g) : App(g) {}

  void setup() override {
    calls.push_back("setup");
    if (onSetup) onSetup();
  }
  void update() override { calls.push_back("update"); }
  void draw() override { calls.push_back("draw"); }
  void resized() override { calls.push_back("resized " + std::to_string(g.width) + "x" + std::to_string(g.height)); }
  void setPaused(bool p) override { calls.push_back(p ? "paused" : "running"); }
  void keyDown(int key) override { calls.push_back("keyDown " + std::to_string(key)); }
  void keyUp(int key) override { calls.push_back("keyUp " + std::to_string(key)); }
  void touchDown(float x, float y, int id) override { calls.push_back(touch("down", x, y, id)); }
  void touchMoved(float x, float y, int id) override { calls.push_back(touch("moved", x, y, id)); }
  void touchUp(float x, float y, int id) override { calls.push_back(touch("up", x, y, id)); }
  void willTerminate() override { calls.push_back("terminate"); }
  void didEnterBackground() override { calls.push_back("background"); }
  void willEnterForeground() override { calls.push_back("foreground"); }
  bool openUrl(std::string url) override {
    calls.push_back("open " + url);
    if (onOpen) onOpen(url);
    return openAnswer;
  }

  static std::string touch(const char* what, float x, float y, int id) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %g,%g #%d", what, double(x), double(y), id);
    return text;
  }

  std::vector<std::string> calls;
  std::function<void()> onSetup;
  std::function<void(const std::string&)> onOpen;
  bool openAnswer = false;
};

// The world of a view-layer test: GL, a scripted window of 100 by 50 points
// at scale 2 whose frames go into a 200 by 100 surface, and a documents folder.
class ViewHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context.ok()) << context.error();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    system.size = {100, 50};
    system.scale = 2;
    system.onBindDrawable = [this] { surface.bind(); };
    WindowSystem::setCurrent(&system);
  }
  void TearDown() override {
    AlertHost::shared().clear();
    if (WindowSystem::current() == &system) WindowSystem::setCurrent(nullptr);
  }

  testsupport::GLContext& context = testsupport::GLContext::get();
  testsupport::GLSurface surface{200, 100};
  testsupport::TempDocumentsFolder documents;
  ScriptedWindowSystem system;
  Graphics g;
};

}  // namespace testsupport
