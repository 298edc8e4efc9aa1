/*
 * Hosts one app in a window. At launch it runs the optional install check, builds the plug-in and
 * editor (or the plain app) through the factories, and makes a LumoKitViewController the root. Any
 * exception replaces this with an ErrorApp showing the message. Afterwards it routes opened URLs
 * to the import client, the view or the dispatcher. It also forwards terminate, background and
 * foreground to the app through the controller's dispatcher.
 */
#include "hosts/ios-app/iOSAppDelegate.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/ui/App.h"
#include "framework/ui/EventDispatcher.h"
#include "hosts/ios-app/ErrorApp.h"
#include "hosts/view/LumoKitView.h"
#include "hosts/view/LumoKitViewController.h"
#include "platform/app/AlertController.h"
#include "platform/app/AlertHost.h"
#include "platform/app/AudioImportClient.h"
#include "platform/app/Window.h"
#include "platform/app/WindowSystem.h"
#include "platform/foundation/DocumentsFolder.h"
#include "platform/foundation/SystemLog.h"

namespace fs = std::filesystem;

iOSAppDelegate::iOSAppDelegate(Factories f) : factories(std::move(f)) {}

iOSAppDelegate::~iOSAppDelegate() {
  SystemLog::write("dealloc iOSAppDelegate");
  // The controller and its view go before the app and the graphics they use.
  if (window) window->setRootViewController(nullptr);
  lumoViewController.reset();
  app.reset();
}

bool iOSAppDelegate::didFinishLaunching(Application&, const LaunchOptions& options) {
  const Size least = factories.minimumWindowSize;
  // A minimum size is set only when a window system exists and both sides are positive.
  if (WindowSystem* system = WindowSystem::current(); system != nullptr && least.width > 0 && least.height > 0)
    system->setMinimumSize(least);
  window = std::make_shared<Window>(Screen::bounds());
  // Anything thrown by the check, the factories or the controller's construction lands in the
  // catch below.
  try {
    if (factories.checkInstall) {
      const std::string problem = factories.checkInstall();
      // An install problem is thrown so that it takes the same path as a factory failure: the
      // error file and the ErrorApp.
      if (!problem.empty()) throw std::runtime_error(problem);
    }
    if (factories.hasPlugin()) {
      std::shared_ptr<Plugin> plugin = factories.instantiatePlugin();
      app = factories.instantiatePluginEditor(g, plugin);
    } else {
      app = factories.instantiateApp(g);
    }
    lumoViewController = std::make_shared<LumoKitViewController>(app);
    window->setRootViewController(lumoViewController);
    // The app gets raw pointers, and the delegate's shared pointers keep both alive.
    app->viewController = lumoViewController.get();
    app->window = window.get();
    // This runs only on the success path, so the error screen never adds a no-sound alert.
    tellWhenSilent();
  } catch (const std::exception& e) {
    // The text is written relative to the current folder; in this path app->window is not set.
    writeStringToFile(errorFileName, e.what());
    app = std::make_shared<ErrorApp>(g, e.what());
    lumoViewController = std::make_shared<LumoKitViewController>(app);
    window->setRootViewController(lumoViewController);
    app->viewController = lumoViewController.get();
  }
  window->makeKeyAndVisible();
  // A launch URL goes to the dispatcher of whichever app was built, editor or ErrorApp.
  if (options.url) lumoViewController->getEventDispatcher()->openUrl(options.url->absoluteString());
  return true;
}

void iOSAppDelegate::tellWhenSilent() {
  // No alert appears when no audioRunning factory was given or when it answers true.
  if (!factories.audioRunning || factories.audioRunning()) return;
  auto alert = std::make_shared<AlertController>("No sound", noAudioMessage);
  alert->addAction({"Ok", AlertController::Style::Default, nullptr});
  AlertHost::shared().present(std::move(alert));
}

bool iOSAppDelegate::openURL(Application&, const Url& url) {
  SystemLog::format("openURL: %s", url.absoluteString().c_str());
  std::shared_ptr<EventDispatcher> dispatcher =
      lumoViewController ? lumoViewController->getEventDispatcher() : nullptr;
  const std::string& text = url.absoluteString();
  const bool startsWithSlash = !text.empty() && text[0] == '/';
  const std::string& scheme = url.scheme();

  // Schemes are matched by substring; the answer is checkPendingImport's result.
  if (scheme.find("audioshare") != std::string::npos) {
    return AudioImportClient::shared().checkPendingImport(url, [dispatcher](const std::string& imported) {
      // Moved in under a name no file in the documents folder has: an import
      // never replaces a file of the user's, and only the import is removed.
      std::error_code ec;
      const std::string destination = DocumentsFolder::moveIn(imported, ec);
      if (!destination.empty()) {
        if (dispatcher) dispatcher->openUrl(destination);
        // The moved-in file is removed as soon as openUrl returns, so the app must be done with it
        // by then.
        fs::remove(destination, ec);
      }
      if (ec) Log::e() << "Couldn't copy file " << imported << ": " << ec.message();
    });
  }
  // This scheme is accepted and nothing else is done.
  if (scheme.find("audiobus") != std::string::npos) return true;
  // File URLs and bare absolute paths go to the view, which copies them in; the answer is false
  // when there is no controller yet.
  if (scheme.find("file") != std::string::npos || startsWithSlash) {
    if (!lumoViewController) return false;
    return lumoViewController->getView()->handleNormalOpen(url);
  }
  // Any other URL still reaches the dispatcher, but openURL answers false.
  if (dispatcher) dispatcher->openUrl(text);
  return false;
}

void iOSAppDelegate::willTerminate(Application&) {
  // Life-cycle calls do nothing until a controller exists.
  if (auto dispatcher = lumoViewController ? lumoViewController->getEventDispatcher() : nullptr)
    dispatcher->app->willTerminate();
}

void iOSAppDelegate::didEnterBackground(Application&) {
  if (auto dispatcher = lumoViewController ? lumoViewController->getEventDispatcher() : nullptr)
    dispatcher->app->didEnterBackground();
}

void iOSAppDelegate::willEnterForeground(Application&) {
  if (auto dispatcher = lumoViewController ? lumoViewController->getEventDispatcher() : nullptr)
    dispatcher->app->willEnterForeground();
}
