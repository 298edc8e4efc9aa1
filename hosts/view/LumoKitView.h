#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/GLView.h"
#include "platform/app/Url.h"

class AlertHost;
class AlertOverlay;
class App;
class EventDispatcher;

// The GL view that shows one app: its frame loop (start-up on the first
// frame, then the dispatcher's frame step), touches numbered from 0 and
// scaled to pixels, keys, and files opened from outside. Owns the app's
// event dispatcher and shares the app. Main thread.
class LumoKitView : public GLView {
 public:
  explicit LumoKitView(std::shared_ptr<App> app);
  // Writes "Tearing down LumoKitView" to the system log.
  ~LumoKitView() override;

  std::shared_ptr<App> getApp() const { return app; }
  std::shared_ptr<EventDispatcher> getEventDispatcher() const { return eventDispatcher; }

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesMoved(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;
  // A wheel turn: the layer under the pointer scrolls (a notch gives it a
  // pixel a frame of flick velocity, about a list row in all).
  void scrolled(Point location, Point delta) override;
  void pressesBegan(const std::vector<Press>& presses) override;
  void pressesEnded(const std::vector<Press>& presses) override;

  // The frame tick (see EventDispatcher::advance): tasks, the app's update,
  // animation steps on elapsed time, values moved from outside. Nothing
  // before the app is set up. The view controller runs it before every
  // frame the loop may draw.
  void tick();
  // The view knows when its picture changes: it is drawn only when its
  // dispatcher owes a frame (EventDispatcher::needsDisplay, alerts drawn
  // over the app included). Asking changes nothing.
  bool knowsWhenToDisplay() const override { return true; }
  bool needsDisplay() override;
  void setNeedsDisplay() override;

  // One frame; `rect` is the view's bounds in points. The GL viewport covers
  // the surface (Graphics width and height, in pixels), and an alert that is
  // up is drawn over the app's frame.
  void drawRect(Rect rect) override;

  // The first frame hands the file at `path` to the app and removes it;
  // replaces an earlier path.
  void openURLWhenLoadedAndDeleteFile(const std::string& path);
  // A file opened from outside: copied into the documents folder, handed to
  // the app (now, or on the first frame) and removed.
  bool handleNormalOpen(const Url& url);

  // The app's key code of a key; -1 when it has none.
  static int uikeyToLumo(const Key& key);

  bool isAppSetUp() const { return appIsSetup; }
  // The alert host whose alert is drawn over the frame: the process's
  // unless one of its own was given (see GLViewController::setAlertHost).
  // The host must outlive the view.
  void setAlertHost(AlertHost* host);

 private:
  // Removes a handed-over copy when it is a regular file.
  static void deleteOpenedFile(const std::string& path);

  std::shared_ptr<App> app;
  std::shared_ptr<EventDispatcher> eventDispatcher;
  std::map<std::uint64_t, int> activeTouches;  // touch identity -> id
  bool firstFrame = true;
  std::optional<std::string> urlToOpen;
  bool deleteUrlToOpen = true;
  bool appIsSetup = false;
  bool ticked = false;  // the frame tick ran since the last frame
  std::unique_ptr<AlertOverlay> alertOverlay;
  AlertHost* alertHost = nullptr;
};
