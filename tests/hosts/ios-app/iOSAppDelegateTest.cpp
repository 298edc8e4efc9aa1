/*
 * Tests iOSAppDelegate through the Application runner in the scripted window system, with its
 * factories stubbed. The plugin factory counts its calls and returns no plugin. The editor factory
 * makes a RecordingApp, which records each call it receives as text, or throws a given message.
 * The tests cover launch into the key window, the error screen after a failing factory or
 * installation check, life-cycle events, launch URLs and routing by scheme, and the alert shown
 * when no audio runs.
 */
#include "hosts/ios-app/iOSAppDelegate.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "framework/core/Plugin.h"
#include "framework/ui/EventDispatcher.h"
#include "hosts/ios-app/ErrorApp.h"
#include "hosts/view/LumoKitView.h"
#include "hosts/view/LumoKitViewController.h"
#include "platform/app/AlertHost.h"
#include "platform/app/Application.h"
#include "platform/app/Window.h"
#include "support/ViewHostTest.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::RecordingApp;

namespace {

using Calls = std::vector<std::string>;

// Runs in a fresh current folder, where the start-up failure file goes.
class ScopedCurrentFolder {
 public:
  // Moves into a temporary folder; the destructor body restores the old folder before the
  // `folder_` member is destroyed, so the process is no longer inside the folder when it is
  // removed.
  ScopedCurrentFolder() : saved_(fs::current_path()) { fs::current_path(folder_.path()); }
  ~ScopedCurrentFolder() { fs::current_path(saved_); }
  const std::string& path() const { return folder_.path(); }

 private:
  testsupport::TempFolder folder_;
  fs::path saved_;
};

class iOSAppDelegateTest : public testsupport::ViewHostTest {
 protected:
  void TearDown() override {
    {
      testsupport::LogCapture quiet;
      // Order matters: the app refers to the delegate's graphics, so it must be released before
      // the delegate that owns them.
      made.reset();  // the app holds the delegate's graphics: it goes first
      application.reset();
      delegate.reset();
    }
    ViewHostTest::TearDown();
  }

  // A delegate whose editor factory makes a RecordingApp (or throws `failure`).
  void launch(const char* failure = nullptr, LaunchOptions options = {}, std::string installProblem = {}) {
    iOSAppDelegate::Factories factories;
    // A non-empty text reports a broken installation; the delegate then shows the error screen
    // without calling the other factories.
    factories.checkInstall = [installProblem] { return installProblem; };
    factories.hasPlugin = [] { return true; };
    factories.instantiatePlugin = [this] {
      ++pluginsMade;
      // No plugin at all; the RecordingApp never uses the one it is handed.
      return std::shared_ptr<Plugin>();
    };
    factories.instantiatePluginEditor = [this, failure](Graphics& graphics, std::shared_ptr<Plugin>) -> std::shared_ptr<App> {
      if (failure != nullptr) throw std::runtime_error(failure);
      made = std::make_shared<RecordingApp>(graphics);
      return made;
    };
    // Throws, so any test that reached it through the delegate would fail.
    factories.instantiateApp = [](Graphics&) -> std::shared_ptr<App> { throw std::logic_error("not used"); };
    delegate = std::make_unique<iOSAppDelegate>(factories);
    application = std::make_unique<Application>(system, *delegate);
    testsupport::LogCapture quiet;
    ASSERT_TRUE(application->launch(options));
  }
  void frame() {
    testsupport::LogCapture quiet;
    system.clock += 1.0;
    application->step();
  }
  bool open(const std::string& text) {
    testsupport::LogCapture quiet;
    return delegate->openURL(*application, Url(text));
  }
  // Joins `name` onto the fixture's documents folder, the place where the delegate puts files
  // opened by URL.
  std::string inDocuments(const std::string& name) { return (fs::path(documents.path() + "/") / name).string(); }

  std::unique_ptr<iOSAppDelegate> delegate;
  std::unique_ptr<Application> application;
  std::shared_ptr<RecordingApp> made;
  int pluginsMade = 0;
};

}  // namespace

TEST_F(iOSAppDelegateTest, LaunchShowsTheEditorInTheKeyWindow) {
  launch();
  ASSERT_TRUE(made);
  EXPECT_EQ(pluginsMade, 1);
  EXPECT_EQ(delegate->app, made);
  EXPECT_EQ(&made->g, &delegate->g);
  ASSERT_TRUE(delegate->lumoViewController);
  EXPECT_EQ(made->viewController, delegate->lumoViewController.get());
  EXPECT_EQ(made->window, delegate->window.get());
  EXPECT_EQ(Window::keyWindow(), delegate->window.get());
  EXPECT_EQ(delegate->window->rootViewController(), delegate->lumoViewController.get());
  EXPECT_EQ(delegate->window->bounds().width, 100);
  // The first frame runs setup, update and draw; the "running" call before them comes from launch
  // itself.
  frame();
  frame();
  // The second tick updates; nothing changed, so nothing is drawn.
  EXPECT_EQ(made->calls, (Calls{"running", "setup", "update", "draw", "update"}));
  EXPECT_EQ(delegate->g.width, 200);
  EXPECT_EQ(delegate->g.height, 100);
}

TEST_F(iOSAppDelegateTest, AFailingFactoryLeavesItsTextOnScreenAndInTheErrorFile) {
  ScopedCurrentFolder folder;
  launch("no engine today");
  EXPECT_FALSE(made);
  auto error = std::dynamic_pointer_cast<ErrorApp>(delegate->app);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "no engine today");
  EXPECT_EQ(error->viewController, delegate->lumoViewController.get());
  EXPECT_EQ(Window::keyWindow(), delegate->window.get());
  // The ScopedCurrentFolder above keeps this file out of the folder the tests run in.
  std::ifstream file(folder.path() + "/instantiateAppError.txt");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text, "no engine today");

  frame();
  glFinish();
  surface.read();
  int x0, y0, x1, y1;
  // Bounds of the pixels that differ from black by more than 40; their centre near (100, 50) puts
  // the message in the middle of the 200×100 surface.
  ASSERT_TRUE(surface.litBounds({0, 0, 0, 255}, 40, x0, y0, x1, y1));
  EXPECT_NEAR((x0 + x1) / 2.0, 100, 4);
  EXPECT_NEAR((y0 + y1) / 2.0, 50, 4);

  // Life-cycle hooks reach the error app and do nothing there.
  PlatformEvent background;
  background.type = PlatformEvent::Type::Background;
  system.push(background);
  frame();
  EXPECT_TRUE(application->isInBackground());
}

TEST_F(iOSAppDelegateTest, ABrokenInstallationShowsTheErrorScreenBeforeAnythingIsMade) {
  ScopedCurrentFolder folder;
  launch(nullptr, {}, "Tarvo FX cannot start: the data folder /x is missing.");
  EXPECT_FALSE(made);
  // The installation check runs before the plugin factory, so no plugin was made.
  EXPECT_EQ(pluginsMade, 0);
  auto error = std::dynamic_pointer_cast<ErrorApp>(delegate->app);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Tarvo FX cannot start: the data folder /x is missing.");
}

TEST_F(iOSAppDelegateTest, LifeCycleReachesTheApp) {
  launch();
  frame();
  made->calls.clear();
  PlatformEvent e;
  e.type = PlatformEvent::Type::Background;
  system.push(e);
  e.type = PlatformEvent::Type::Foreground;
  system.push(e);
  e.type = PlatformEvent::Type::Quit;
  system.push(e);
  testsupport::LogCapture quiet;
  application->step();
  // One step handles the three events in the order pushed: Background gives "paused" then
  // "background", Foreground gives "foreground" then "running", and Quit gives "terminate".
  EXPECT_EQ(made->calls, (Calls{"paused", "background", "foreground", "running", "terminate"}));
}

TEST_F(iOSAppDelegateTest, ALaunchUrlReachesTheAppUnchangedBeforeSetup) {
  LaunchOptions options;
  options.url = Url("audiobus://whatever?x=1");
  launch(nullptr, options);
  // The URL is the only call so far: setup has not run yet.
  EXPECT_EQ(made->calls, (Calls{"open audiobus://whatever?x=1"}));
  frame();
  // Index 2, because the launch URL and the "running" call come before setup.
  EXPECT_EQ(made->calls[2], "setup");
}

TEST_F(iOSAppDelegateTest, UrlsAreRoutedBySchemeInOrder) {
  launch();
  frame();
  made->calls.clear();
  made->openAnswer = true;
  // The delegate handles this scheme itself; the app is never asked.
  EXPECT_TRUE(open("audiobus://connect"));
  EXPECT_TRUE(made->calls.empty());
  EXPECT_FALSE(open("https://example.org/a?b=c"));  // NO whatever the app answers
  EXPECT_EQ(made->calls, (Calls{"open https://example.org/a?b=c"}));

  // A folder beside the documents folder, named after the process ID so that test runs at the same
  // time do not share it.
  const std::string outside = documents.path() + "/../routed-" + std::to_string(::getpid());
  fs::create_directories(outside);
  std::ofstream(outside + "/song.tarvofxpreset") << "{}";
  made->calls.clear();
  EXPECT_TRUE(open(outside + "/song.tarvofxpreset"));  // a plain path is a file
  EXPECT_TRUE(open("file://" + outside + "/song.tarvofxpreset"));
  // Both forms give the app a path inside the documents folder. The next check shows that this
  // copy is gone again once the call returns.
  EXPECT_EQ(made->calls, (Calls{"open " + inDocuments("song.tarvofxpreset"), "open " + inDocuments("song.tarvofxpreset")}));
  EXPECT_FALSE(fs::exists(inDocuments("song.tarvofxpreset")));

  // An import: any scheme holding "audioshare"; the source is only read.
  std::ofstream(outside + "/take.wav") << "RIFF";
  made->calls.clear();
  std::string seen;
  made->onOpen = [&](const std::string& path) {
    std::ifstream in(path);
    std::getline(in, seen);
  };
  EXPECT_TRUE(open("xaudiosharex://" + outside + "/take.wav"));
  EXPECT_TRUE(open("myaudioshare:" + outside + "/take.wav"));
  EXPECT_EQ(made->calls, (Calls{"open " + inDocuments("take.wav"), "open " + inDocuments("take.wav")}));
  // The callback read the source's contents through the documents path, so the copy existed during
  // the call.
  EXPECT_EQ(seen, "RIFF");
  EXPECT_FALSE(fs::exists(inDocuments("take.wav")));
  EXPECT_TRUE(fs::exists(outside + "/take.wav"));
  // An import named like a file of the user's comes in under a new name;
  // the user's file stays.
  std::ofstream(inDocuments("take.wav")) << "mine";
  made->calls.clear();
  EXPECT_TRUE(open("audioshare:" + outside + "/take.wav"));
  // The clash is resolved by adding " 2" before the extension.
  EXPECT_EQ(made->calls, (Calls{"open " + inDocuments("take 2.wav")}));
  EXPECT_EQ(seen, "RIFF");
  EXPECT_FALSE(fs::exists(inDocuments("take 2.wav")));
  std::ifstream kept(inDocuments("take.wav"));
  std::getline(kept, seen);
  EXPECT_EQ(seen, "mine");
  fs::remove(inDocuments("take.wav"));
  // Not a sound file: the client's callback, but nothing is imported.
  made->calls.clear();
  // A preset file and a relative path both return true without calling the app.
  EXPECT_TRUE(open("audioshare:" + outside + "/song.tarvofxpreset"));
  EXPECT_TRUE(open("audioshare:relative.wav"));
  EXPECT_TRUE(made->calls.empty());
  // "file" anywhere in the scheme counts.
  EXPECT_TRUE(open("myfiles:" + outside + "/song.tarvofxpreset"));
  EXPECT_EQ(made->calls.size(), 1u);
  fs::remove_all(outside);
}

// Without an audio device the editor still runs, and the user is told once.
// The editor's least window size is set on the window.
TEST_F(iOSAppDelegateTest, NoAudioDeviceIsToldOnceAndTheEditorRuns) {
  iOSAppDelegate::Factories factories;
  factories.hasPlugin = [] { return true; };
  factories.instantiatePlugin = [] { return std::shared_ptr<Plugin>(); };
  factories.instantiatePluginEditor = [this](Graphics& graphics, std::shared_ptr<Plugin>) -> std::shared_ptr<App> {
    made = std::make_shared<RecordingApp>(graphics);
    return made;
  };
  // Reports that no audio is running, which makes the delegate raise the "No sound" alert at
  // launch.
  factories.audioRunning = [] { return false; };
  factories.minimumWindowSize = iOSAppDelegate::editorMinimumSize;
  delegate = std::make_unique<iOSAppDelegate>(factories);
  application = std::make_unique<Application>(system, *delegate);
  {
    testsupport::LogCapture quiet;
    ASSERT_TRUE(application->launch({}));
  }
  EXPECT_EQ(system.minimumSize.width, 400);
  EXPECT_EQ(system.minimumSize.height, 300);
  ASSERT_TRUE(AlertHost::shared().isShowing());
  EXPECT_EQ(AlertHost::shared().current()->title(), "No sound");
  EXPECT_EQ(AlertHost::shared().current()->message(), iOSAppDelegate::noAudioMessage);
  frame();
  ASSERT_TRUE(made);
  // The editor drew a frame even though the alert was still up.
  EXPECT_NE(std::find(made->calls.begin(), made->calls.end(), "draw"), made->calls.end());
  // Taps the alert's first button; the two frames after it give the alert time to close.
  EXPECT_TRUE(AlertHost::shared().tap(0));
  frame();
  frame();
  EXPECT_FALSE(AlertHost::shared().isShowing());
}
