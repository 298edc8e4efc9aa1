#pragma once

#include <optional>

#include "platform/app/Url.h"

class Application;

// What the application runner tells the program. Main thread.
struct LaunchOptions {
  std::optional<Url> url;  // a URL or file given on the command line
};

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // Creates the window and makes it key; answers whether launch succeeded.
  virtual bool didFinishLaunching(Application& application, const LaunchOptions& options) = 0;
  // A URL or a file handed to the running program; true when handled.
  virtual bool openURL(Application& application, const Url& url) {
    (void)application, (void)url;
    return false;
  }
  virtual void willTerminate(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void willResignActive(Application&) {}
  virtual void didBecomeActive(Application&) {}
};
