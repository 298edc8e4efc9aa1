#include "hosts/auv3/lv2ui/X11WindowSystem.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/auv3/lv2ui/KeysymText.h"
#include "platform/app/RenderContext.h"
#include "platform/textatlas/Utf8.h"

// The display connection, the window and its surface, shared by the window
// system and the contexts made on it, so that whichever goes last tears them
// down in a valid order.
struct X11WindowSystem::Connection {
  Display* display = nullptr;
  EGLDisplay egl = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  ::Window parent = 0;
  ::Window window = 0;
  Colormap colormap = 0;
  EGLSurface surface = EGL_NO_SURFACE;
  bool windowAlive = false;
  int parentWidth = 0;
  int parentHeight = 0;

  ~Connection();
};

namespace {

// X errors on this connection go to the trap while it is set: an editor must
// not end the host (Xlib's default handler exits) because the host destroyed
// its window first. The host's own handler is back as soon as the trap goes.
class ErrorTrap {
 public:
  explicit ErrorTrap(X11WindowSystem::Connection& c) : connection_(c), outer_(active) {
    active = this;
    previous_ = XSetErrorHandler(&ErrorTrap::handle);
  }
  ~ErrorTrap() {
    XSync(connection_.display, False);
    XSetErrorHandler(previous_);
    active = outer_;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  bool failed() {
    XSync(connection_.display, False);
    return failed_;
  }

 private:
  static int handle(Display* display, XErrorEvent* error) {
    for (ErrorTrap* trap = active; trap != nullptr; trap = trap->outer_) {
      if (trap->connection_.display != display) continue;
      trap->failed_ = true;
      if (error->resourceid == trap->connection_.window &&
          (error->error_code == BadWindow || error->error_code == BadDrawable))
        trap->connection_.windowAlive = false;
      return 0;
    }
    // Another connection's error goes to the handler that was there before.
    ErrorTrap* outermost = active;
    while (outermost != nullptr && outermost->outer_ != nullptr) outermost = outermost->outer_;
    if (outermost != nullptr && outermost->previous_ != nullptr) return outermost->previous_(display, error);
    return 0;
  }

  static thread_local ErrorTrap* active;
  X11WindowSystem::Connection& connection_;
  ErrorTrap* outer_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  bool failed_ = false;
};

thread_local ErrorTrap* ErrorTrap::active = nullptr;

class EglContext : public RenderContext {
 public:
  EglContext(std::shared_ptr<X11WindowSystem::Connection> c, EGLContext context)
      : c_(std::move(c)), context_(context) {}
  ~EglContext() override {
    if (eglGetCurrentContext() == context_)
      eglMakeCurrent(c_->egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(c_->egl, context_);
  }
  // Without a window (the host destroyed it) the context is still made
  // current, with no surface, so that GL objects can be deleted.
  bool makeCurrent() override {
    const EGLSurface s = c_->windowAlive ? c_->surface : EGL_NO_SURFACE;
    if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == s) return true;
    return eglMakeCurrent(c_->egl, s, s, context_) == EGL_TRUE;
  }

 private:
  std::shared_ptr<X11WindowSystem::Connection> c_;
  EGLContext context_;
};

EGLDisplay platformDisplay(Display* display) {
  // The X11 platform by name: EGL_PLATFORM in the environment (surfaceless in
  // the test set-up) must not send the editor to another platform.
  using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);
  auto get = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get == nullptr) return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
  return get(EGL_PLATFORM_X11_EXT, display, nullptr);
}

// An OpenGL ES 3 window configuration with 8 bits per colour whose visual has
// the parent's depth (24 bits: no alpha channel that a compositor would
// blend); 4 samples when there are such, else none.
bool chooseConfig(X11WindowSystem::Connection& c, int depth, EGLConfig& out, XVisualInfo& visual) {
  for (EGLint samples : {4, 0}) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                 EGL_SAMPLE_BUFFERS, samples > 0 ? 1 : 0, EGL_SAMPLES, samples, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(c.egl, attributes, nullptr, 0, &count) || count <= 0) continue;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(c.egl, attributes, configs.data(), count, &count);
    for (int pass = 0; pass < 2; ++pass) {
      for (EGLConfig config : configs) {
        EGLint id = 0;
        if (!eglGetConfigAttrib(c.egl, config, EGL_NATIVE_VISUAL_ID, &id) || id == 0) continue;
        XVisualInfo wanted{};
        wanted.visualid = static_cast<VisualID>(id);
        int found = 0;
        XVisualInfo* info = XGetVisualInfo(c.display, VisualIDMask, &wanted, &found);
        if (info == nullptr) continue;
        const bool fits = found > 0 && (pass == 1 || info->depth == depth);
        if (fits) visual = *info;
        XFree(info);
        if (fits) {
          out = config;
          return true;
        }
      }
    }
  }
  return false;
}

// The text a keysym types, in UTF-8 as the view layer's texts are, whatever
// the host's locale. Control turns an ASCII character into its control
// character as Xlib's lookup does (Control-A is 0x01).
std::string keyText(KeySym sym, unsigned state) {
  std::uint32_t c = keysymUnicode(sym);
  if (c == 0) return {};
  if ((state & ControlMask) && c < 0x80) {
    if ((c >= '@' && c < 0x7F) || c == ' ') c &= 0x1F;
    else if (c == '2') c = 0;
    else if (c >= '3' && c <= '7') c -= '3' - 0x1B;
    else if (c == '8') c = 0x7F;
    else if (c == '/') c = '_' & 0x1F;
  }
  return textatlas::encodeUtf8(c);
}

// Text a key types into a field: printable characters only (no control
// characters, nothing typed with Control or Alt held).
std::string typedText(const XKeyEvent& event, const std::string& characters) {
  if (event.state & (ControlMask | Mod1Mask)) return {};
  // The arrows carry characters of the function-key range (U+F700 on).
  if (characters.rfind("\xEF\x9C", 0) == 0) return {};
  for (const char c : characters) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return {};
  }
  return characters;
}

// The text a key types and its code on the keyboard usage page, as the view
// layer's keys carry them.
Key keyOf(XKeyEvent& event) {
  Key key;
  // Only the keysym is taken from Xlib: its text is in the locale's encoding
  // (Latin-1 or UTF-8, as the host chose), so the text comes from the keysym.
  char text[16] = {};
  KeySym sym = NoSymbol;
  XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
  if (event.state & ShiftMask) key.modifierFlags |= ModifierFlag::shift;
  if (event.state & ControlMask) key.modifierFlags |= ModifierFlag::control;
  if (event.state & Mod1Mask) key.modifierFlags |= ModifierFlag::alternate;
  if (event.state & LockMask) key.modifierFlags |= ModifierFlag::capsLock;
  switch (sym) {
    case XK_BackSpace: key.keyCode = 42; break;
    case XK_Return: key.keyCode = 40; break;
    case XK_KP_Enter: key.keyCode = 88; break;
    case XK_Escape: key.keyCode = 41; break;
    case XK_Tab:
    case XK_ISO_Left_Tab: key.keyCode = 43; break;
    case XK_Up: key.characters = key.charactersIgnoringModifiers = KeyInput::upArrow; return key;
    case XK_Down: key.characters = key.charactersIgnoringModifiers = KeyInput::downArrow; return key;
    case XK_Left: key.characters = key.charactersIgnoringModifiers = KeyInput::leftArrow; return key;
    case XK_Right: key.characters = key.charactersIgnoringModifiers = KeyInput::rightArrow; return key;
    default: break;
  }
  key.characters = keyText(sym, event.state);
  XKeyEvent plain = event;
  plain.state &= ~static_cast<unsigned>(ShiftMask | LockMask | ControlMask | Mod1Mask);
  char bare[16] = {};
  KeySym bareSym = NoSymbol;
  XLookupString(&plain, bare, sizeof bare - 1, &bareSym, nullptr);
  key.charactersIgnoringModifiers = keyText(bareSym, 0);
  if (sym == XK_ISO_Left_Tab) key.charactersIgnoringModifiers.assign(1, '\t');
  return key;
}

constexpr std::uint64_t kMouseIdentity = 1;

// What the editor's window always takes: exposure, its own size and
// mapping, the left button and its drags. Keys come on top while wanted.
constexpr long kWindowEvents =
    ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask;

}  // namespace

X11WindowSystem::Connection::~Connection() {
  if (display == nullptr) return;
  {
    ErrorTrap trap(*this);
    if (egl != EGL_NO_DISPLAY) {
      if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
      eglTerminate(egl);
    }
    if (window != 0 && windowAlive) XDestroyWindow(display, window);
    if (colormap != 0) XFreeColormap(display, colormap);
  }
  XCloseDisplay(display);
}

std::unique_ptr<X11WindowSystem> X11WindowSystem::create(unsigned long parent, int width, int height,
                                                         std::string& error) {
  auto c = std::make_shared<Connection>();
  c->display = XOpenDisplay(nullptr);
  if (c->display == nullptr) {
    error = "cannot open the X display";
    return nullptr;
  }
  c->parent = static_cast<::Window>(parent);
  ErrorTrap trap(*c);
  XWindowAttributes parentAttributes{};
  if (parent == 0 || !XGetWindowAttributes(c->display, c->parent, &parentAttributes) || trap.failed()) {
    error = "the host's parent window does not exist";
    return nullptr;
  }
  c->parentWidth = parentAttributes.width;
  c->parentHeight = parentAttributes.height;

  c->egl = platformDisplay(c->display);
  EGLint major = 0, minor = 0;
  if (c->egl == EGL_NO_DISPLAY || !eglInitialize(c->egl, &major, &minor)) {
    c->egl = EGL_NO_DISPLAY;
    error = "no EGL on the X display";
    return nullptr;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  XVisualInfo visual{};
  if (!chooseConfig(*c, parentAttributes.depth, c->config, visual)) {
    error = "no OpenGL ES 3 configuration for an X window";
    return nullptr;
  }

  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;
  c->colormap = XCreateColormap(c->display, c->parent, visual.visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = c->colormap;
  attributes.border_pixel = 0;
  attributes.background_pixmap = None;
  // No keys until the editor wants them (see setKeyboardWanted).
  attributes.event_mask = kWindowEvents;
  c->window = XCreateWindow(c->display, c->parent, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, visual.depth, InputOutput, visual.visual,
                            CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
  // The parent's size changes reach this connection too, so the editor can
  // follow them.
  XSelectInput(c->display, c->parent, StructureNotifyMask);
  if (c->window == 0 || trap.failed()) {
    error = "cannot create the editor's window";
    return nullptr;
  }
  c->windowAlive = true;
  c->surface = eglCreateWindowSurface(c->egl, c->config, static_cast<EGLNativeWindowType>(c->window), nullptr);
  if (c->surface == EGL_NO_SURFACE) {
    error = "cannot create an EGL surface for the editor's window";
    return nullptr;
  }

  std::unique_ptr<X11WindowSystem> system(new X11WindowSystem());
  system->connection_ = std::move(c);
  system->width_ = width;
  system->height_ = height;
  return system;
}

X11WindowSystem::~X11WindowSystem() = default;

unsigned long X11WindowSystem::window() const { return connection_->window; }

bool X11WindowSystem::windowAlive() const { return connection_->windowAlive; }

bool X11WindowSystem::isMapped() const { return mapped_ && connection_->windowAlive; }

void X11WindowSystem::show() {
  if (!connection_->windowAlive) return;
  ErrorTrap trap(*connection_);
  XMapWindow(connection_->display, connection_->window);
}

void X11WindowSystem::resize(int width, int height) {
  if (!connection_->windowAlive || width < 1 || height < 1) return;
  ErrorTrap trap(*connection_);
  XResizeWindow(connection_->display, connection_->window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
}

void X11WindowSystem::setSizeHints(int width, int height, int minWidth, int minHeight) {
  if (!connection_->windowAlive) return;
  ErrorTrap trap(*connection_);
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PBaseSize | PMinSize | PSize;
  hints->base_width = hints->width = width;
  hints->base_height = hints->height = height;
  hints->min_width = minWidth;
  hints->min_height = minHeight;
  XSetWMNormalHints(connection_->display, connection_->window, hints);
  XFree(hints);
}

bool X11WindowSystem::parentSize(int& width, int& height) {
  Connection& c = *connection_;
  if (!c.windowAlive) return false;
  ErrorTrap trap(c);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(c.display, c.parent, &attributes) || trap.failed()) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void X11WindowSystem::setKeyboardWanted(bool wanted) {
  if (wanted == keyboard_ || !connection_->windowAlive) return;
  keyboard_ = wanted;
  ErrorTrap trap(*connection_);
  XSelectInput(connection_->display, connection_->window,
               wanted ? kWindowEvents | KeyPressMask | KeyReleaseMask : kWindowEvents);
}

bool X11WindowSystem::takeExposed() {
  const bool was = exposed_;
  exposed_ = false;
  return was;
}

Size X11WindowSystem::windowSize() { return {static_cast<double>(width_), static_cast<double>(height_)}; }

std::unique_ptr<RenderContext> X11WindowSystem::createContext(int apiVersion) {
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, apiVersion, EGL_NONE};
  EGLContext context = eglCreateContext(connection_->egl, connection_->config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  auto result = std::make_unique<EglContext>(connection_, context);
  result->apiVersion = apiVersion;
  // A host calls several editors' idle in turn: a swap must not wait for the
  // display's refresh.
  if (result->makeCurrent()) eglSwapInterval(connection_->egl, 0);
  return result;
}

void X11WindowSystem::bindDrawable() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EGLint w = width_, h = height_;
  if (connection_->windowAlive) {
    eglQuerySurface(connection_->egl, connection_->surface, EGL_WIDTH, &w);
    eglQuerySurface(connection_->egl, connection_->surface, EGL_HEIGHT, &h);
  }
  glViewport(0, 0, w, h);
}

void X11WindowSystem::present() {
  if (!connection_->windowAlive) return;
  ErrorTrap trap(*connection_);
  eglSwapBuffers(connection_->egl, connection_->surface);
}

double X11WindowSystem::seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void X11WindowSystem::waitUntil(double time) {
  const double left = time - seconds();
  if (left <= 0 || XPending(connection_->display) > 0) return;
  pollfd fd{ConnectionNumber(connection_->display), POLLIN, 0};
  poll(&fd, 1, static_cast<int>(left * 1000.0));
}

bool X11WindowSystem::pollEvent(PlatformEvent& event) {
  if (pending_.empty()) {
    ErrorTrap trap(*connection_);
    while (pending_.empty() && XPending(connection_->display) > 0) {
      XEvent in;
      XNextEvent(connection_->display, &in);
      translate(&in);
    }
  }
  if (pending_.empty()) return false;
  event = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

void X11WindowSystem::translate(void* xevent) {
  using Type = PlatformEvent::Type;
  XEvent& in = *static_cast<XEvent*>(xevent);
  Connection& c = *connection_;
  PlatformEvent out;
  switch (in.type) {
    case Expose:
      if (in.xexpose.window == c.window && in.xexpose.count == 0) exposed_ = true;
      return;
    case ConfigureNotify: {
      const XConfigureEvent& e = in.xconfigure;
      if (e.window == c.parent) {
        // The host resized the window it gave: the editor fills it.
        if (e.width == c.parentWidth && e.height == c.parentHeight) return;
        c.parentWidth = e.width;
        c.parentHeight = e.height;
        if (e.width != width_ || e.height != height_) resize(e.width, e.height);
        return;
      }
      if (e.window != c.window || (e.width == width_ && e.height == height_)) return;
      width_ = e.width;
      height_ = e.height;
      exposed_ = true;
      out.type = Type::Resized;
      out.size = {static_cast<double>(e.width), static_cast<double>(e.height)};
      break;
    }
    case MapNotify:
      if (in.xmap.window != c.window) return;
      mapped_ = true;
      exposed_ = true;
      out.type = Type::Foreground;
      break;
    case UnmapNotify:
      if (in.xunmap.window != c.window) return;
      mapped_ = false;
      out.type = Type::Background;
      break;
    case DestroyNotify:
      if (in.xdestroywindow.window != c.window) return;
      c.windowAlive = false;
      mapped_ = false;
      out.type = Type::Quit;
      break;
    case ButtonPress:
    case ButtonRelease: {
      if (in.xbutton.button >= 4 && in.xbutton.button <= 7) {
        // The wheel: X reports each notch as a click of button 4 (away from
        // the user), 5 (towards), 6 (left) or 7 (right). The press is a turn
        // of one notch, as the app's window system reports it: y > 0 away
        // from the user, x > 0 to the right.
        if (in.type != ButtonPress) return;
        const unsigned b = in.xbutton.button;
        out.type = Type::Scrolled;
        out.wheel.location = {static_cast<double>(in.xbutton.x), static_cast<double>(in.xbutton.y)};
        out.wheel.delta = {b == 6 ? -1.0 : b == 7 ? 1.0 : 0.0, b == 4 ? 1.0 : b == 5 ? -1.0 : 0.0};
        break;
      }
      // The left button is the one finger; other buttons are not touches.
      if (in.xbutton.button != Button1) return;
      const bool down = in.type == ButtonPress;
      if (down == buttonDown_) return;
      buttonDown_ = down;
      out.type = down ? Type::TouchesBegan : Type::TouchesEnded;
      out.touches.push_back({kMouseIdentity, {static_cast<double>(in.xbutton.x), static_cast<double>(in.xbutton.y)}});
      break;
    }
    case MotionNotify:
      if (!buttonDown_) return;
      out.type = Type::TouchesMoved;
      out.touches.push_back({kMouseIdentity, {static_cast<double>(in.xmotion.x), static_cast<double>(in.xmotion.y)}});
      break;
    case KeyPress:
    case KeyRelease: {
      if (!keyboard_) return;  // selected a moment ago, already given back
      out.type = in.type == KeyPress ? Type::KeyDown : Type::KeyUp;
      out.press.key = keyOf(in.xkey);
      std::string text = in.type == KeyPress ? typedText(in.xkey, out.press.key->characters) : std::string();
      pending_.push_back(std::move(out));
      if (!text.empty()) {
        PlatformEvent typed;
        typed.type = Type::TextInput;
        typed.text = std::move(text);
        pending_.push_back(std::move(typed));
      }
      return;
    }
    default:
      return;
  }
  pending_.push_back(std::move(out));
}
