#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/Graphics.h"
#include "platform/app/ApplicationDelegate.h"
#include "platform/app/Geometry.h"

class App;
class LumoKitViewController;
class Plugin;
class Window;

// The standalone program's delegate: builds the window, the plug-in, the
// editor and its view controller at launch (or an ErrorApp showing why it
// could not), forwards the life cycle to the app and routes opened URLs.
// Main thread.
class iOSAppDelegate : public ApplicationDelegate {
 public:
  // The app factories (the program passes those of editor/Factories.h).
  struct Factories {
    std::function<bool()> hasPlugin;
    std::function<std::shared_ptr<Plugin>()> instantiatePlugin;
    std::function<std::shared_ptr<App>(Graphics&, std::shared_ptr<Plugin>)> instantiatePluginEditor;
    std::function<std::shared_ptr<App>(Graphics&)> instantiateApp;
    // Optional: run first; a non-empty answer (what is wrong with the
    // installation) shows the error screen instead of the editor.
    std::function<std::string()> checkInstall;
    // Optional: asked once after the editor is built; false (no audio
    // device) tells the user in an alert, and the app goes on silent.
    std::function<bool()> audioRunning;
    // The window's least size in points (none when a side is 0).
    Size minimumWindowSize;
  };

  explicit iOSAppDelegate(Factories factories);
  // Writes "dealloc iOSAppDelegate" to the system log.
  ~iOSAppDelegate() override;

  bool didFinishLaunching(Application& application, const LaunchOptions& options) override;
  bool openURL(Application& application, const Url& url) override;
  void willTerminate(Application& application) override;
  void didEnterBackground(Application& application) override;
  void willEnterForeground(Application& application) override;
  void willResignActive(Application&) override {}
  void didBecomeActive(Application&) override {}

  // Where a start-up failure's text is written, relative to the current folder.
  static constexpr const char* errorFileName = "instantiateAppError.txt";
  // The editor's least window size in points: below it its layout has no
  // room for the controls.
  static constexpr Size editorMinimumSize{400, 300};
  static constexpr const char* noAudioMessage =
      "No audio device could be opened, so Tarvo FX plays nothing. The editor works as usual; "
      "connect a sound card and start Tarvo FX again to hear it.";

  std::shared_ptr<App> app;
  Graphics g;
  std::shared_ptr<LumoKitViewController> lumoViewController;
  std::shared_ptr<Window> window;

 private:
  void tellWhenSilent();
  Factories factories;
};
