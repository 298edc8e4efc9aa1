/*
 * Runs the desktop loop: step drains the window system's events, sends life-cycle events to the
 * delegate and controller, gives the shared alert host first pick of input and forwards the rest
 * to the key window's root view, then draws a frame when nextFrame_ is due. run repeats step and
 * waits until nextFrame_. After idleAfterSeconds without input or alert changes, frames and ticks
 * slow down. The constructor makes the system current, connects the alert host to it and routes
 * failed link opens to an alert, and the destructor undoes each of these.
 */
#include "platform/app/Application.h"

#include <algorithm>

#include "platform/app/AlertController.h"
#include "platform/app/AlertHost.h"
#include "platform/app/GLView.h"
#include "platform/app/GLViewController.h"
#include "platform/app/SdlWindowSystem.h"
#include "platform/app/Window.h"
#include "platform/app/WindowSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UrlLauncher.h"

namespace {

// Tells the user when a link could not be opened (no browser, no xdg-open):
// otherwise a button that opens a web page seems to do nothing.
void alertUnopenedLink(const std::string& url) {
  auto alert = std::make_shared<AlertController>(
      "Cannot open the link", "No program to open it was found (xdg-open). The address is " + url);
  alert->addAction({"Ok", AlertController::Style::Default, nullptr});
  AlertHost::shared().present(std::move(alert));
}

}  // namespace

Application::Application(WindowSystem& system, ApplicationDelegate& delegate)
    : system_(system), delegate_(delegate) {
  WindowSystem::setCurrent(&system_);
  AlertHost::shared().setWindowSystem(&system_);
  UrlLauncher::setFailureHandler(alertUnopenedLink);
}

Application::~Application() {
  UrlLauncher::setFailureHandler(nullptr);
  AlertHost::shared().clear();
  AlertHost::shared().setWindowSystem(nullptr);
  if (WindowSystem::current() == &system_) WindowSystem::setCurrent(nullptr);
}

bool Application::launch(const LaunchOptions& options) {
  WindowSystem::setCurrent(&system_);
  // Pacing starts at launch time, so the first frame is due at once and idleness is counted from
  // launch.
  nextFrame_ = system_.seconds();
  lastActivity_ = nextFrame_;
  return delegate_.didFinishLaunching(*this, options);
}

GLViewController* Application::controller() const {
  Window* window = Window::keyWindow();
  return window == nullptr ? nullptr : window->rootViewController();
}

bool Application::isIdle() const { return system_.seconds() - lastActivity_ > idleAfterSeconds; }

bool Application::step() {
  PlatformEvent event;
  bool input = false;
  // Every pending event is handled before any drawing; after Quit the loop stops, so no later
  // event reaches the delegate.
  while (!quitting_ && system_.pollEvent(event)) {
    handle(event);
    input = true;
  }
  if (quitting_) return false;
  UrlLauncher::reapFinished();
  const unsigned long alertChanges = AlertHost::shared().changes();
  // An alert presented, typed into or answered anywhere counts as input: the view redraws, since
  // it draws the alert, and idleness resets.
  if (alertChanges != alertChanges_) {
    alertChanges_ = alertChanges;
    input = true;
    if (GLViewController* c = controller(); c != nullptr && c->view() != nullptr) c->view()->setNeedsDisplay();
  }
  const double now = system_.seconds();
  // Example: idle at 5 fps with the next frame 0.2 s away, input pulls nextFrame_ to now, so the
  // frame comes in this step.
  if (input) {
    // Out of idle: what the input changed shows at once.
    if (isIdle()) nextFrame_ = std::min(nextFrame_, now);
    lastActivity_ = now;
  }
  if (now >= nextFrame_) frame();
  return !quitting_;
}

int Application::run() {
  while (step()) system_.waitUntil(nextFrame_);
  return 0;
}

void Application::handle(const PlatformEvent& event) {
  using Type = PlatformEvent::Type;
  GLViewController* c = controller();
  GLView* view = c == nullptr ? nullptr : c->view();
  switch (event.type) {
    case Type::Quit:
      delegate_.willTerminate(*this);
      quitting_ = true;
      return;
    case Type::Resized: {
      if (c != nullptr) c->viewWillTransitionToSize(event.size);
      if (Window* w = Window::keyWindow()) w->setBounds({0, 0, event.size.width, event.size.height});
      return;
    }
    case Type::Background:
      // A repeated Background or Foreground is ignored, so the delegate sees each transition once.
      if (background_) return;
      background_ = true;
      delegate_.willResignActive(*this);
      if (c != nullptr) c->setPaused(true);
      delegate_.didEnterBackground(*this);
      return;
    case Type::Foreground:
      if (!background_) return;
      background_ = false;
      delegate_.willEnterForeground(*this);
      // Only a controller that has already appeared is unpaused here; a new one is unpaused by
      // frame when it first appears.
      if (c != nullptr && appeared_ == c) c->setPaused(false);
      delegate_.didBecomeActive(*this);
      return;
    case Type::OpenUrl:
      delegate_.openURL(*this, Url(event.text));
      return;
    case Type::Exposed:
      if (view != nullptr) view->setNeedsDisplay();
      return;
    default:
      break;
  }
  // The alert host sees input before the view; an event it consumes never reaches the view, and
  // the view redraws so a pressed button shows.
  if (AlertHost::shared().handleEvent(event)) {
    if (view != nullptr) view->setNeedsDisplay();  // a pressed button shows
    return;
  }
  if (view == nullptr || !view->isUserInteractionEnabled()) return;
  switch (event.type) {
    case Type::TouchesBegan:
    case Type::TouchesMoved:
    case Type::TouchesEnded:
    case Type::TouchesCancelled:
      deliverTouches(event);
      return;
    case Type::KeyDown:
      view->pressesBegan({event.press});
      return;
    case Type::KeyUp:
      view->pressesEnded({event.press});
      return;
    case Type::Scrolled:
      view->scrolled(event.wheel.location, event.wheel.delta);
      return;
    default:
      return;
  }
}

// Only touches that began in the view reach it later; while an alert is up
// nothing begins, but touches begun before it still end.
void Application::deliverTouches(const PlatformEvent& event) {
  using Type = PlatformEvent::Type;
  GLView* view = controller()->view();
  std::vector<Touch> touches;
  for (const Touch& t : event.touches) {
    if (event.type == Type::TouchesBegan) {
      if (AlertHost::shared().isShowing()) continue;
      // Without multiple touch, a touch that begins while another is down is dropped; the failed
      // insert also drops a repeated identity.
      if (!view->isMultipleTouchEnabled() && !delivered_.empty()) continue;
      if (!delivered_.insert(t.identity).second) continue;
    } else if (delivered_.count(t.identity) == 0) {
      continue;
    } else if (event.type != Type::TouchesMoved) {
      delivered_.erase(t.identity);
    } else if (AlertHost::shared().isShowing()) {
      continue;
    }
    touches.push_back(t);
  }
  if (touches.empty()) return;
  switch (event.type) {
    case Type::TouchesBegan: view->touchesBegan(touches); break;
    case Type::TouchesMoved: view->touchesMoved(touches); break;
    case Type::TouchesEnded: view->touchesEnded(touches); break;
    default: view->touchesCancelled(touches); break;
  }
}

void Application::frame() {
  GLViewController* c = controller();
  const double now = system_.seconds();
  if (c == nullptr || c->view() == nullptr) {
    nextFrame_ = now + 1.0 / 60;
    return;
  }
  // Each controller newly found as the root gets viewDidAppear once and is unpaused unless the app
  // is in the background.
  if (appeared_ != c) {
    appeared_ = c;
    c->viewDidAppear();
    if (!background_) c->setPaused(false);
  }
  // Example: preferred 60 on a 144 Hz display gives 1/60 s, on a 30 Hz display 1/30 s; idle ticks
  // at 20 make it 0.05 s.
  const double rate = std::min<double>(c->preferredFramesPerSecond(), system_.refreshRate());
  double interval = 1.0 / rate;
  if (!c->isPaused()) {
    GLView* view = c->view();
    c->update();
    if (view->knowsWhenToDisplay()) {
      // The view says when its picture changes: a still one is not drawn at
      // all, and its frame tick (tasks, values, animations) is cheap.
      if (view->needsDisplay()) {
        view->display();
        lastDrawn_ = now;
      }
      // Long still: a slower tick still notices values moved from outside
      // soon enough, and input brings the full rate back at once.
      if (isIdle() && now - lastDrawn_ > idleAfterSeconds)
        interval = 1.0 / std::min<double>(rate, idleTicksPerSecond);
    } else {
      view->display();
      // Example: at 60 frames a second, idle drawing drops to 5, an interval of 0.2 s.
      if (isIdle()) interval = 1.0 / std::min<double>(rate, idleFramesPerSecond);
    }
  }
  // Counting from the previous due time keeps a steady cadence; with a late frame the max makes
  // the next one due at once rather than queuing catch-up frames.
  nextFrame_ = std::max(nextFrame_ + interval, now);
}

std::function<bool(const std::string&)>& Application::urlOpener() {
  // Static, so an opener that tests put in through urlOpener stays for every later openURL.
  static std::function<bool(const std::string&)> opener = [](const std::string& url) {
    return UrlLauncher::open(url);
  };
  return opener;
}

bool Application::openURL(const Url& url) { return urlOpener()(url.absoluteString()); }

int Application::main(int argc, char** argv,
                       const std::function<std::unique_ptr<ApplicationDelegate>()>& makeDelegate) {
  std::unique_ptr<SdlWindowSystem> system = SdlWindowSystem::create("Tarvo FX", {1024, 768});
  if (!system) return 1;
  std::unique_ptr<ApplicationDelegate> delegate = makeDelegate();
  int status = 0;
  {
    Application application(*system, *delegate);
    LaunchOptions options;
    // A missing or empty first argument gives no launch URL.
    if (argc > 1 && argv[1] != nullptr && argv[1][0] != '\0') options.url = Url(argv[1]);
    if (!application.launch(options)) {
      SystemLog::write("launch failed");
      status = 1;
    } else {
      status = application.run();
    }
  }
  delegate.reset();
  return status;
}
