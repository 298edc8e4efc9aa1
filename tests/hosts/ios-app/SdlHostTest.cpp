// The standalone host on a real SDL window with an OpenGL ES context
// (SDL_VIDEODRIVER=offscreen: no display needed). Runs in a child process so
// its GL context never meets the test process's headless one.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <cstdlib>
#include <memory>
#include <thread>

#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/Application.h"
#include "platform/app/SdlWindowSystem.h"
#include "support/TempDocumentsFolder.h"

namespace {

constexpr int kUnavailable = 77;

// Clears to green and reads the middle pixel back before the frame is shown.
class GreenApp : public App {
 public:
  using App::App;
  void draw() override { g.clear(glm::vec4(0, 1, 0, 1)); }
  // Changes every tick, so every tick draws a frame.
  bool valuesChanged() override { return true; }
  void drawAfterUI() override {
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(g.width / 2, g.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    green = pixel[0] < 10 && pixel[1] > 245 && pixel[2] < 10;
    ++frames;
  }
  int frames = 0;
  bool green = false;
};

int runOnSdl() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  testsupport::TempDocumentsFolder documents;
  std::unique_ptr<SdlWindowSystem> system = SdlWindowSystem::create("test", {160, 120});
  if (!system) return kUnavailable;
  std::shared_ptr<GreenApp> app;
  iOSAppDelegate::Factories factories;
  factories.hasPlugin = [] { return false; };
  factories.instantiateApp = [&app](Graphics& g) {
    app = std::make_shared<GreenApp>(g);
    return app;
  };
  int status = 0;
  {
    iOSAppDelegate delegate(factories);
    Application application(*system, delegate);
    if (!application.launch({}) || !app) return 2;
    for (int i = 0; i < 200 && app->frames < 3; ++i) {
      application.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (app->frames < 3) status = 3;
    else if (!app->green) status = 4;
    else if (app->g.width != 160 * int(system->nativeScale()) || app->g.height != 120 * int(system->nativeScale())) status = 5;
    app.reset();  // the app holds the delegate's graphics: it goes first
  }
  return status;
}

}  // namespace

TEST(SdlHost, RunsFramesOnARealWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int code = -1;
  EXPECT_EXIT(std::exit(runOnSdl()),
              [&code](int status) {
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return code == 0 || code == kUnavailable;
              },
              "");
  if (code == kUnavailable) GTEST_SKIP() << "SDL could not open an offscreen window";
}
