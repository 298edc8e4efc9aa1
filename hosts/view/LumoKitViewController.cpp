#include "hosts/view/LumoKitViewController.h"

#include <utility>

#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "framework/ui/EventDispatcher.h"
#include "hosts/view/LumoKitView.h"
#include "platform/app/AlertController.h"
#include "platform/app/RenderContext.h"
#include "platform/app/Window.h"
#include "platform/app/WindowSystem.h"
#include "platform/foundation/SystemLog.h"

LumoKitViewController::LumoKitViewController(std::shared_ptr<App> app) {
  currentlyPaused = true;
  setPreferredFramesPerSecond(60);
  lumoView = std::make_shared<LumoKitView>(app);
  setView(lumoView);
  // The view owns the app's dispatcher and shares the app, so the app's
  // graphics holds the view weakly: no cycle keeps both alive.
  std::weak_ptr<LumoKitView> weakView = lumoView;
  app->g.setAntialiasing = [weakView](bool on) {
    if (auto view = weakView.lock())
      view->setDrawableMultisample(on ? GLView::Multisample::X4 : GLView::Multisample::None);
  };
  std::shared_ptr<RenderContext> context = sharedContext();
  lumoView->setDrawableColorFormat(GLView::ColorFormat::RGBA8888);
  lumoView->setDrawableMultisample(GLView::Multisample::X4);
  lumoView->setContext(context);
  if (context) context->makeCurrent();
}

LumoKitViewController::~LumoKitViewController() { SystemLog::write("dealloc LumoKitViewController"); }

std::shared_ptr<RenderContext> LumoKitViewController::sharedContext() {
  // One per window system (there is one in a process); kept for the process's life.
  static unsigned long owner = 0;
  static std::shared_ptr<RenderContext> context;
  WindowSystem* system = WindowSystem::current();
  if (system == nullptr) return nullptr;
  if (owner != system->serial() || !context) {
    owner = system->serial();
    context = system->createContext(3);
  }
  return context;
}

std::shared_ptr<EventDispatcher> LumoKitViewController::getEventDispatcher() const {
  return lumoView ? lumoView->getEventDispatcher() : nullptr;
}

// Touches begin at once: the window has no gesture recognisers to wait for.
void LumoKitViewController::viewDidAppear() {}

void LumoKitViewController::viewWillTransitionToSize(Size size) {
  if (!lumoView) return;
  lumoView->setNeedsDisplay();
  std::shared_ptr<App> app = lumoView->getApp();
  if (!app) return;
  // A window moved to a display of another density: touches and the surface
  // take the new scale (the first frame sets it before that).
  if (lumoView->getEventDispatcher()->setupDone && WindowSystem::current() != nullptr)
    app->g.pixelScale = static_cast<float>(Screen::nativeScale());
  app->g.width = static_cast<int>(size.width * static_cast<double>(app->g.pixelScale));
  app->g.height = static_cast<int>(size.height * static_cast<double>(app->g.pixelScale));
  if (lumoView->getEventDispatcher()->setupDone) app->resized();
}

void LumoKitViewController::willPause(bool paused) {
  if (paused == currentlyPaused) return;
  if (!paused && lumoView) lumoView->setNeedsDisplay();
  if (auto dispatcher = getEventDispatcher()) dispatcher->app->setPaused(paused);
  currentlyPaused = paused;
}

void LumoKitViewController::update() {
  if (lumoView) lumoView->tick();
}

void LumoKitViewController::presentAlert(Alert alert) {
  auto controller = std::make_shared<AlertController>(alert.title, alert.message);
  for (Action& action : alert.actions) {
    auto handler = std::move(action.handler);
    controller->addAction({action.title,
                           action.style == ActionStyle::Cancel ? AlertController::Style::Cancel
                                                               : AlertController::Style::Default,
                           [handler](const AlertController& shown) {
                             handler(shown.textFields().empty() ? std::string() : shown.textFields()[0]);
                           }});
  }
  if (alert.hasTextField) controller->addTextField(alert.fieldText);
  presentViewController(std::move(controller));
}
