#pragma once

// The standalone app as it starts: the real engine and editor made by the
// delegate's factories, launched by the application runner in the scripted
// window system at scale 1 (points are pixels). The engine reports no running
// audio path, so the editor's changes land in the live preset at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/TarvoFXApp.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/Application.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/ViewHostTest.h"

namespace testsupport {

class StandaloneTest : public ViewHostTest {
 protected:
  void TearDown() override {
    quit();
    ViewHostTest::TearDown();
  }

  // A fresh app (any earlier one quit first) in a window of `size`.
  void startApp(Size size) {
    quit();
    system.size = size;
    system.scale = 1;
    iOSAppDelegate::Factories factories;
    factories.hasPlugin = [] { return true; };
    factories.instantiatePlugin = [this] {
      engine = std::make_shared<TarvoFXEngine>();
      engine->isRunning = [] { return false; };
      return engine;
    };
    factories.instantiatePluginEditor = [this](Graphics& graphics, std::shared_ptr<Plugin>) {
      editor = std::make_shared<TarvoFXApp>(graphics, engine);
      return std::static_pointer_cast<App>(editor);
    };
    factories.instantiateApp = [](Graphics&) -> std::shared_ptr<App> { return nullptr; };
    delegate = std::make_unique<iOSAppDelegate>(factories);
    application = std::make_unique<Application>(system, *delegate);
    LogCapture quiet;
    ASSERT_TRUE(application->launch({}));
  }
  // The editor draws with the delegate's graphics: it goes first, with the
  // delegate that owns it.
  void quit() {
    LogCapture quiet;
    editor.reset();
    application.reset();
    delegate.reset();
    engine.reset();
  }

  ScopedEnvironmentVariable dataDir{"TARVOFX_DATA_DIR", std::string(TARVO_BINARY_DIR) + "/data"};
  std::shared_ptr<TarvoFXEngine> engine;
  std::shared_ptr<TarvoFXApp> editor;
  std::unique_ptr<iOSAppDelegate> delegate;
  std::unique_ptr<Application> application;
};

}  // namespace testsupport
