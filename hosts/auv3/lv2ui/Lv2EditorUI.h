#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class AlertHost;
class LumoEffectAU;
class Plugin;
struct PlatformEvent;
class RenderContext;
class TarvoFXAUViewController;
class TarvoFXEngine;
class X11WindowSystem;

// The plug-in's editor in a host's window: the audio-unit view controller
// shares the running unit and builds the extension's editor, whose GL view
// draws into a child window of the host's window with its own OpenGL ES 3
// context. The host drives it: idle() takes the window's input and size
// changes and draws a frame when one is due; the editor's parameter changes
// go to the host's control ports.
// The window fills the host's window it sits in, whatever the host did to
// it. Each editor answers its own dialogs: while one is up it takes the
// mouse and the keys, and nothing beneath it is touched; at any other time
// keys go on to the host. Every call on the host's UI thread; any number
// may be open at once.
//
// Control ports: the host's port changes reach the unit through the plug-in's
// run() alone. port_event only notes what the host shows, so that values the
// editor merely receives (a host sending every port when the editor opens,
// stale values after a state restore) never change what the user stored. The
// editor writes to the host's ports through its write function: what the
// user changes, and, after every change of the playing stored scene or of
// the preset while it is open, the scene, the sixteen amounts and the volume
// that now play (those the host does not show already), so that the host's
// controls and automation lanes show what plays. It learns of those changes
// from the engine's serials (see TarvoFXEngine) on its idle tick.
class Lv2EditorUI {
 public:
  // The host's port write: control port index (= parameter address), value.
  using PortWriter = std::function<void(std::uint32_t port, float value)>;
  // Tells the host the editor's size in pixels.
  using SizeReporter = std::function<void(int width, int height)>;
  // Tells the plug-in that a port write only shows the host what plays.
  using EchoNote = std::function<void(std::uint32_t port, float value)>;

  // The editor of `unit` in a new child window of `parent`, at the editor's
  // preferred size, shown. Null with `error` filled when the unit, the
  // display, EGL or the editor is missing.
  static std::unique_ptr<Lv2EditorUI> create(std::shared_ptr<LumoEffectAU> unit, unsigned long parent,
                                             PortWriter write, SizeReporter reportSize, std::string& error);
  // Tells the editor it disappears and tears it down with its context
  // current, then the context, the window and the connection.
  ~Lv2EditorUI();
  Lv2EditorUI(const Lv2EditorUI&) = delete;
  Lv2EditorUI& operator=(const Lv2EditorUI&) = delete;

  // One turn of the host's idle loop: the window's events (mouse as touches,
  // keys and typed text while a dialog is up, exposure, size, mapping), the
  // host's window's size (the editor takes it when it differs), then a frame
  // when the window shows and either it needs one or a sixtieth of a second
  // has passed since the last. 0 while the editor is open; 1 once the host
  // destroyed its window.
  int idle();
  // The host shows a control port's value: noted, nothing written to the
  // unit. Other ports, formats and non-finite values are ignored.
  void portEvent(std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);
  // The plug-in's side of the writes that only show what plays.
  void setEchoNote(EchoNote note) { echoNote_ = std::move(note); }
  // The host gives the editor a new size in pixels; 0 when taken. It holds
  // until the host's window changes size.
  int resize(int width, int height);

  // The child window's id (the host's widget).
  unsigned long window() const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Frames drawn so far.
  int framesDrawn() const { return frames_; }
  TarvoFXAUViewController& controller() { return *controller_; }
  // This editor's dialogs.
  AlertHost& alerts() { return *alerts_; }

  // The smallest size the editor lays out in, pixels.
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 200;

 private:
  Lv2EditorUI() = default;
  // Turns the controller's view to a new window size.
  void applySize(int width, int height);
  // Takes the host's window's size when it differs from the editor's (and
  // the host did not give the editor its size since that window last changed).
  void followParent();
  // One input event: to the dialog that is up, else to the view.
  void deliver(const PlatformEvent& event);
  // Writes what now plays to the host when the engine's scene or preset
  // changed, and once on the first idle tick where the host's values differ
  // from what plays: a host may have changed the scene before the editor
  // opened, and the values it then holds (sent as port events after
  // instantiation) are those of the scene before.
  void followEngine();
  void writeToHost(std::uint32_t port, float value);
  void frame();

  std::shared_ptr<LumoEffectAU> unit_;
  std::shared_ptr<Plugin> plugin_;
  TarvoFXEngine* engine_ = nullptr;  // the unit's plug-in, when it is the effects engine
  PortWriter write_;
  EchoNote echoNote_;
  // What the host shows on each control port, as far as this editor knows
  // (NaN: not known).
  float hostShows_[20];
  std::uint32_t seenSceneSerial_ = 0;
  std::uint32_t seenPresetSerial_ = 0;
  bool offeredOnOpen_ = false;
  std::unique_ptr<X11WindowSystem> system_;
  std::shared_ptr<RenderContext> context_;
  // The window the controller's view sits in (a name Xlib also uses, so it
  // stays out of this header).
  struct HostWindow;
  std::unique_ptr<HostWindow> hostWindow_;
  // Outlives the controller, whose views present and draw through it.
  std::unique_ptr<AlertHost> alerts_;
  std::unique_ptr<TarvoFXAUViewController> controller_;
  SizeReporter reportSize_;
  // The editor's route to the host while this editor runs (see idle).
  std::function<void(unsigned index, float value)> route_;
  int width_ = 0;
  int height_ = 0;
  // The host's window's size when the host last gave a size through
  // resize(); -1 when it has not.
  int parentAtResizeWidth_ = -1;
  int parentAtResizeHeight_ = -1;
  // The mouse went down in the view (not on a dialog): its moves and its
  // release go there too.
  bool touchInView_ = false;
  double lastFrame_ = -1;
  int frames_ = 0;
  bool closed_ = false;
};
