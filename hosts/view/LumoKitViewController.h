#pragma once

#include <memory>

#include "framework/ui/AlertPresenter.h"
#include "platform/app/GLViewController.h"

class App;
class EventDispatcher;
class LumoKitView;
class RenderContext;

// Shows one app in a LumoKitView at up to 60 frames a second, passes size
// and pause changes to the app and presents the app's alerts. Both the
// standalone app and the plug-in's view use it. Main thread.
class LumoKitViewController : public GLViewController, public AlertPresenter {
 public:
  explicit LumoKitViewController(std::shared_ptr<App> app);
  // Writes "dealloc LumoKitViewController" to the system log.
  ~LumoKitViewController() override;

  // Empty when there is no view.
  std::shared_ptr<EventDispatcher> getEventDispatcher() const;
  LumoKitView* getView() const { return lumoView.get(); }

  void viewDidAppear() override;
  // `size` in points.
  void viewWillTransitionToSize(Size size) override;
  void willPause(bool paused) override;
  // The view's frame tick, before the loop asks whether to draw.
  void update() override;

  void presentAlert(Alert alert) override;

  // The OpenGL ES 3 context every controller of the process draws with,
  // made by the first one; null without a window system.
  static std::shared_ptr<RenderContext> sharedContext();

 private:
  std::shared_ptr<LumoKitView> lumoView;
  bool currentlyPaused = true;
};
