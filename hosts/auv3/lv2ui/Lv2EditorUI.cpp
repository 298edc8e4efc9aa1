#include "hosts/auv3/lv2ui/Lv2EditorUI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "framework/core/Plugin.h"
#include "framework/ui/PluginEditor.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/TarvoFXAUViewController.h"
#include "hosts/auv3/lv2ui/X11WindowSystem.h"
#include "hosts/view/LumoKitView.h"
#include "hosts/view/LumoKitViewController.h"
#include "platform/app/AlertHost.h"
#include "platform/app/PlatformEvent.h"
#include "platform/app/RenderContext.h"
#include "platform/app/Window.h"
#include "platform/audiounit/AudioUnitParameterTree.h"

namespace {

// The frame loop's rate: the editor's animations count frames of a 60 Hz loop.
constexpr double kFrameInterval = 1.0 / 60.0;
// A host whose idle calls come at 60 Hz with some jitter still gets every frame.
constexpr double kFrameSlack = 0.002;

// The process's window system while one editor works: the GL view finds its
// drawable, its screen scale and where to show a frame through it.
class ScopedWindowSystem {
 public:
  explicit ScopedWindowSystem(WindowSystem* system) : previous_(WindowSystem::current()) {
    WindowSystem::setCurrent(system);
  }
  ~ScopedWindowSystem() { WindowSystem::setCurrent(previous_); }
  ScopedWindowSystem(const ScopedWindowSystem&) = delete;
  ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;

 private:
  WindowSystem* previous_;
};

// While an editor takes its input and draws, the parameter changes it makes
// go to its own host's control ports; at any other time (a host change
// arriving through a port, another editor of the same unit working) the
// unit's own binding stays in place, so nothing is echoed back to the host.
class ScopedParameterRoute {
 public:
  ScopedParameterRoute(Plugin& plugin, std::function<void(unsigned, float)>& route)
      : plugin_(plugin), route_(route) {
    std::swap(plugin_.sendUpdatedParameterToHost, route_);
  }
  ~ScopedParameterRoute() { std::swap(plugin_.sendUpdatedParameterToHost, route_); }
  ScopedParameterRoute(const ScopedParameterRoute&) = delete;
  ScopedParameterRoute& operator=(const ScopedParameterRoute&) = delete;

 private:
  Plugin& plugin_;
  std::function<void(unsigned, float)>& route_;
};

}  // namespace

struct Lv2EditorUI::HostWindow {
  explicit HostWindow(Rect bounds) : window(bounds) {}
  Window window;
};

std::unique_ptr<Lv2EditorUI> Lv2EditorUI::create(std::shared_ptr<LumoEffectAU> unit, unsigned long parent,
                                                  PortWriter write, SizeReporter reportSize,
                                                  std::string& error) {
  if (!unit || !unit->getPlugin()) {
    error = "there is no running plug-in to edit";
    return nullptr;
  }
  std::unique_ptr<Lv2EditorUI> ui(new Lv2EditorUI());
  ui->unit_ = unit;
  ui->plugin_ = unit->getPlugin();
  ui->engine_ = dynamic_cast<TarvoFXEngine*>(ui->plugin_.get());
  ui->reportSize_ = std::move(reportSize);
  ui->write_ = std::move(write);
  std::fill(std::begin(ui->hostShows_), std::end(ui->hostShows_), NAN);
  if (ui->engine_ != nullptr) {
    ui->seenSceneSerial_ = ui->engine_->sceneSerial();
    ui->seenPresetSerial_ = ui->engine_->presetSerial();
  }
  Lv2EditorUI* self = ui.get();
  ui->route_ = [self](unsigned index, float value) { self->writeToHost(index, value); };

  ui->alerts_ = std::make_unique<AlertHost>();
  ui->controller_ = std::make_unique<TarvoFXAUViewController>();
  ui->controller_->adoptAudioUnit(unit);
  {
    // The editor gets this window's context below: no window system of the
    // process may hand the view a context of its own.
    ScopedWindowSystem none(nullptr);
    ui->controller_->viewWillAppear(false);
  }
  std::shared_ptr<PluginEditor> editor = ui->controller_->getEditor();
  LumoKitView* view = ui->controller_->getGLView();
  if (!editor || view == nullptr) {
    error = "the editor could not be made";
    return nullptr;
  }
  // The editor's dialogs are its own.
  ui->controller_->getGLViewController()->setAlertHost(ui->alerts_.get());
  view->setAlertHost(ui->alerts_.get());
  const auto [preferredWidth, preferredHeight] = editor->getPreferredSize();
  const int minWidth = std::min(preferredWidth, kMinimumWidth);
  const int minHeight = std::min(preferredHeight, kMinimumHeight);

  ui->system_ = X11WindowSystem::create(parent, preferredWidth, preferredHeight, error);
  if (!ui->system_) return nullptr;
  // A host's window that already has room for the editor is filled from the
  // first frame; a smaller one (not laid out yet) waits for the host to grow
  // it to the size the editor asks for.
  int width = preferredWidth, height = preferredHeight;
  int parentWidth = 0, parentHeight = 0;
  if (ui->system_->parentSize(parentWidth, parentHeight) && parentWidth >= minWidth &&
      parentHeight >= minHeight) {
    width = parentWidth;
    height = parentHeight;
    ui->system_->resize(width, height);
  }
  ui->context_ = ui->system_->createContext(3);
  if (!ui->context_) {
    error = "cannot create an OpenGL ES 3 context";
    return nullptr;
  }
  view->setContext(ui->context_);
  ui->width_ = width;
  ui->height_ = height;
  ui->hostWindow_ = std::make_unique<HostWindow>(Rect{0, 0, double(width), double(height)});
  ui->controller_->view().setFrame({0, 0, double(width), double(height)});
  ui->controller_->view().setWindow(&ui->hostWindow_->window);
  {
    ScopedWindowSystem current(ui->system_.get());
    ui->context_->makeCurrent();
    ui->controller_->viewDidAppear(false);
    ui->controller_->getGLViewController()->viewDidAppear();
  }
  ui->system_->setSizeHints(preferredWidth, preferredHeight, minWidth, minHeight);
  ui->system_->show();
  if (ui->reportSize_) ui->reportSize_(preferredWidth, preferredHeight);
  return ui;
}

Lv2EditorUI::~Lv2EditorUI() {
  // A dialog still up goes with its editor, unanswered.
  if (alerts_) alerts_->clear();
  {
    ScopedWindowSystem current(system_.get());
    // The editor's GL objects go while their context is current.
    if (context_) context_->makeCurrent();
    if (controller_) {
      controller_->viewWillDisappear(false);
      controller_.reset();
    }
  }
  context_.reset();
  hostWindow_.reset();
  system_.reset();
}

unsigned long Lv2EditorUI::window() const { return system_ ? system_->window() : 0; }

int Lv2EditorUI::idle() {
  if (closed_) return 1;
  followEngine();
  ScopedWindowSystem current(system_.get());
  ScopedParameterRoute route(*plugin_, route_);
  context_->makeCurrent();
  LumoKitViewController* vc = controller_->getGLViewController();

  PlatformEvent event;
  while (system_->pollEvent(event)) deliver(event);
  if (!system_->windowAlive()) {
    closed_ = true;
    return 1;
  }
  followParent();
  // Keys while a dialog is up; the host's otherwise.
  system_->setKeyboardWanted(alerts_->isShowing());
  LumoKitView* view = controller_->getGLView();
  const double now = system_->seconds();
  const bool exposed = system_->takeExposed();
  if (exposed) view->setNeedsDisplay();
  const bool due = exposed || lastFrame_ < 0 || now - lastFrame_ >= kFrameInterval - kFrameSlack;
  if (due && system_->isMapped() && !vc->isPaused()) {
    vc->update();  // the frame tick
    if (view->needsDisplay()) {
      lastFrame_ = now;
      frame();
    }
  }
  return 0;
}

void Lv2EditorUI::deliver(const PlatformEvent& event) {
  using Type = PlatformEvent::Type;
  LumoKitViewController* vc = controller_->getGLViewController();
  LumoKitView* view = controller_->getGLView();
  switch (event.type) {
    case Type::Resized:
      if (static_cast<int>(event.size.width) != width_ || static_cast<int>(event.size.height) != height_)
        applySize(static_cast<int>(event.size.width), static_cast<int>(event.size.height));
      return;
    case Type::Foreground:
      vc->setPaused(false);
      return;
    case Type::Background:
    case Type::Quit:
      vc->setPaused(true);
      return;
    default:
      break;
  }
  // A dialog that is up takes the keys, typed text and the mouse; a press
  // begun in the view before it came up still ends there. The view does not
  // see that input, so the frame it may change is asked for here.
  if (alerts_->handleEvent(event)) {
    view->setNeedsDisplay();
    return;
  }
  if (!view->isUserInteractionEnabled()) return;
  switch (event.type) {
    case Type::TouchesBegan:
      touchInView_ = true;
      view->touchesBegan(event.touches);
      return;
    case Type::TouchesMoved:
      if (touchInView_) view->touchesMoved(event.touches);
      return;
    case Type::TouchesEnded:
    case Type::TouchesCancelled:
      if (!touchInView_) return;
      touchInView_ = false;
      if (event.type == Type::TouchesEnded)
        view->touchesEnded(event.touches);
      else
        view->touchesCancelled(event.touches);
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

void Lv2EditorUI::followParent() {
  int width = 0, height = 0;
  if (!system_->parentSize(width, height) || width < 1 || height < 1) return;
  if (width == parentAtResizeWidth_ && height == parentAtResizeHeight_) return;
  parentAtResizeWidth_ = parentAtResizeHeight_ = -1;
  if (width == width_ && height == height_) return;
  system_->resize(width, height);
  applySize(width, height);
}

void Lv2EditorUI::frame() {
  controller_->getGLView()->display();
  ++frames_;
}

void Lv2EditorUI::applySize(int width, int height) {
  width_ = width;
  height_ = height;
  const Rect frame{0, 0, double(width), double(height)};
  hostWindow_->window.setBounds(frame);
  controller_->viewWillTransitionToSize(frame.size());
  controller_->view().setFrame(frame);
  controller_->viewDidLayoutSubviews();
}

int Lv2EditorUI::resize(int width, int height) {
  if (closed_ || width < 1 || height < 1) return 1;
  if (!system_->parentSize(parentAtResizeWidth_, parentAtResizeHeight_))
    parentAtResizeWidth_ = parentAtResizeHeight_ = -1;
  system_->resize(width, height);
  return 0;
}

void Lv2EditorUI::portEvent(std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format,
                            const void* buffer) {
  // Format 0 is a control port's plain float.
  if (format != 0 || bufferSize != sizeof(float) || buffer == nullptr) return;
  if (port >= std::size(hostShows_)) return;
  float value = 0;
  std::memcpy(&value, buffer, sizeof value);
  if (!std::isfinite(value)) return;
  hostShows_[port] = value;
}

void Lv2EditorUI::writeToHost(std::uint32_t port, float value) {
  if (port < std::size(hostShows_)) hostShows_[port] = value;
  if (write_) write_(port, value);
}

void Lv2EditorUI::followEngine() {
  if (engine_ == nullptr) return;
  const std::uint32_t scenes = engine_->sceneSerial();
  const std::uint32_t presets = engine_->presetSerial();
  const bool news = scenes != seenSceneSerial_ || presets != seenPresetSerial_;
  if (!news && offeredOnOpen_) return;
  // On opening, only values the host told this editor are put right.
  const bool onlyKnown = !news;
  offeredOnOpen_ = true;
  seenSceneSerial_ = scenes;
  seenPresetSerial_ = presets;
  // The XY mix has no stored scene behind its amounts: the host's controls
  // keep the last stored scene until one plays again.
  const int playing = engine_->playingScene();
  if (playing < 0 || playing >= TFXPreset::kNumScenes) return;
  const auto& params = engine_->params;
  auto offer = [&](std::uint32_t port) {
    if (port >= params.size()) return;
    const float value = params[port]->value.load(std::memory_order_acquire);
    if (value == hostShows_[port] || (onlyKnown && std::isnan(hostShows_[port]))) return;
    if (echoNote_) echoNote_(port, value);
    writeToHost(port, value);
  };
  // The scene first, so a host that applies the writes in order puts the
  // amounts into it.
  offer(TarvoFXEngine::kParameterScene);
  for (std::uint32_t i = 0; i < TFXPreset::kNumEffects; ++i) offer(i);
  offer(TarvoFXEngine::kParameterVolume);
}
