#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/app/ApplicationDelegate.h"
#include "platform/app/PlatformEvent.h"

class GLViewController;
class WindowSystem;

// The application runner: launches the delegate, then turns the window
// system's events into calls on the delegate and on the key window's root
// view controller and its view, and drives that controller's frames. Main
// thread.
class Application {
 public:
  Application(WindowSystem& system, ApplicationDelegate& delegate);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Makes the window system the process's current one and calls the
  // delegate's didFinishLaunching.
  bool launch(const LaunchOptions& options);
  // One pass of the loop: every pending event, then a frame when one is due.
  // False once the program should end (after the delegate's willTerminate).
  bool step();
  // Steps until the program ends, waiting between frames. Answers the exit status.
  int run();

  bool isInBackground() const { return background_; }

  // Frame pacing. Frame ticks come at the controller's preferred rate, at
  // most the display's. A view that knows when its picture changes
  // (GLView::knowsWhenToDisplay) is drawn only on the ticks it asks for, so
  // a still screen costs no drawing at all. Any other view is drawn every
  // tick, slowing to `idleFramesPerSecond` after `idleAfterSeconds` with no
  // input and no alert change; the next input brings a frame at once and the
  // full rate back. A view that knows, still and without input for
  // `idleAfterSeconds`, ticks `idleTicksPerSecond` until the next input.
  static constexpr double idleAfterSeconds = 2.0;
  static constexpr int idleFramesPerSecond = 5;
  static constexpr int idleTicksPerSecond = 20;
  bool isIdle() const;

  // Asks the desktop to open the URL (a web page in the browser); through
  // `urlOpener`, which tests replace.
  static bool openURL(const Url& url);
  static std::function<bool(const std::string&)>& urlOpener();

  // The program's entry: an SDL window (SDL_VIDEODRIVER=offscreen works with
  // no display), the delegate made by `makeDelegate`, a launch URL from the
  // first argument, then the loop. Answers the exit status.
  static int main(int argc, char** argv, const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate);

 private:
  void handle(const PlatformEvent& event);
  void deliverTouches(const PlatformEvent& event);
  void frame();
  GLViewController* controller() const;

  WindowSystem& system_;
  ApplicationDelegate& delegate_;
  bool quitting_ = false;
  bool background_ = false;
  double nextFrame_ = 0;
  double lastActivity_ = 0;
  double lastDrawn_ = 0;
  unsigned long alertChanges_ = 0;
  GLViewController* appeared_ = nullptr;
  std::set<std::uint64_t> delivered_;  // touches begun in the view and not yet ended
};
