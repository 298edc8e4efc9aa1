#include "platform/app/SdlWindowSystem.h"

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <string>

#include "platform/app/RenderContext.h"
#include "platform/foundation/SystemLog.h"
#include "platform/textatlas/Utf8.h"

// Last: Xlib's headers define words such as None and Status as macros.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace {

class SdlContext : public RenderContext {
 public:
  SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlContext() override { SDL_GL_DeleteContext(context_); }
  bool makeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

void setGlAttributes(int samples) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// The text a key types with the US layout, with and without shift.
std::string characterOf(SDL_Keycode code, bool shifted) {
  static const char* plain = "`1234567890-=[]\\;',./";
  static const char* upper = "~!@#$%^&*()_+{}|:\"<>?";
  if (code <= 0 || code >= 0x110000 || (code & SDLK_SCANCODE_MASK) != 0) return {};
  if (code < 128) {
    char c = static_cast<char>(code);
    if (shifted) {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      } else {
        for (int i = 0; plain[i] != '\0'; ++i)
          if (plain[i] == c) c = upper[i];
      }
    }
    return std::string(1, c);
  }
  // Another layout's letter: its UTF-8 text.
  return textatlas::encodeUtf8(static_cast<std::uint32_t>(code));
}

// SDL reads an X11 key release's text with XLookupString, which answers in the
// process's locale, and converts it to UTF-8 as if it were Latin-1. Under a
// UTF-8 locale a letter such as é comes back as two bytes, converts to four
// and fills SDL's conversion buffer with no terminator left, which SDL then
// reads past. Xlib can be told to answer in Latin-1 on this display whatever
// the locale: that is what SDL expects. Typed text is unaffected: SDL reads
// key presses through the input method as UTF-8. Xlib is reached through the
// library SDL already loaded, so the program links no X library of its own.
void answerKeyLookupsInLatin1(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (xlib == nullptr) return;
  using SetControls = unsigned int (*)(Display*, unsigned int, unsigned int);
  const auto setControls = reinterpret_cast<SetControls>(SDL_LoadFunction(xlib, "XkbSetXlibControls"));
  if (setControls != nullptr) setControls(info.info.x11.display, XkbLC_ForceLatin1Lookup, XkbLC_ForceLatin1Lookup);
  SDL_UnloadObject(xlib);
#else
  (void)window;
#endif
}

}  // namespace

void SdlWindowSystem::setMinimumSize(Size size) {
  SDL_SetWindowMinimumSize(window_, static_cast<int>(size.width), static_cast<int>(size.height));
}

std::unique_ptr<SdlWindowSystem> SdlWindowSystem::create(const std::string& title, Size size) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SystemLog::format("Cannot start the display: %s", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlWindowSystem> system(new SdlWindowSystem());
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  for (int samples : {4, 0}) {
    setGlAttributes(samples);
    system->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       static_cast<int>(size.width), static_cast<int>(size.height), flags);
    if (system->window_ != nullptr) break;
  }
  if (system->window_ == nullptr) {
    SystemLog::format("Cannot open a window: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  answerKeyLookupsInLatin1(system->window_);
  SDL_StopTextInput();
  const char* driver = SDL_GetCurrentVideoDriver();
  system->offscreen_ = driver != nullptr && std::string(driver) == "offscreen";
  return system;
}

SdlWindowSystem::~SdlWindowSystem() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Size SdlWindowSystem::windowSize() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<double>(w), static_cast<double>(h)};
}

double SdlWindowSystem::nativeScale() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  return (w > 0 && pw > 0) ? static_cast<double>(pw) / w : 1.0;
}

std::unique_ptr<RenderContext> SdlWindowSystem::createContext(int apiVersion) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, apiVersion);
  SDL_GLContext context = SDL_GL_CreateContext(window_);
  if (context == nullptr) {
    SystemLog::format("Cannot create an OpenGL ES %d context: %s", apiVersion, SDL_GetError());
    return nullptr;
  }
  // Vsync where the driver has it; a failure leaves the runner's timer alone
  // pacing the frames.
  if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
  auto result = std::make_unique<SdlContext>(window_, context);
  result->apiVersion = apiVersion;
  return result;
}

// The window's own surface is drawn into directly; its multisampling was
// chosen when the window opened.
void SdlWindowSystem::bindDrawable() {}

void SdlWindowSystem::present() {
  if (offscreen_) {
    // The offscreen surface is never shown and its swap does not flush: the
    // driver would keep queueing every frame's work and buffers (memory grew
    // by megabytes a second). Finish the frame instead.
    using Finish = void (*)();
    static const auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    if (finish != nullptr) finish();
    return;
  }
  SDL_GL_SwapWindow(window_);
}

double SdlWindowSystem::refreshRate() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

Size SdlWindowSystem::drawableSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<double>(w), static_cast<double>(h)};
}

double SdlWindowSystem::seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlWindowSystem::waitUntil(double time) {
  const double left = time - seconds();
  if (left <= 0) return;
  const int ms = static_cast<int>(std::ceil(left * 1000.0));
  if (offscreen_) {
    // No events arrive without a display, and SDL would wake every
    // millisecond to look for them.
    SDL_Delay(static_cast<Uint32>(ms));
    return;
  }
  SDL_WaitEventTimeout(nullptr, ms);
}

void SdlWindowSystem::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void SdlWindowSystem::setTextInput(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

bool SdlWindowSystem::pollEvent(PlatformEvent& event) {
  SDL_Event in;
  while (SDL_PollEvent(&in) != 0) {
    event = PlatformEvent();
    if (translate(in, event)) return true;
  }
  return false;
}

Key SdlWindowSystem::keyOf(const SDL_Event& in) const {
  Key key;
  key.keyCode = static_cast<int>(in.key.keysym.scancode);
  const Uint16 mod = in.key.keysym.mod;
  if (mod & KMOD_SHIFT) key.modifierFlags |= ModifierFlag::shift;
  if (mod & KMOD_CTRL) key.modifierFlags |= ModifierFlag::control;
  if (mod & KMOD_ALT) key.modifierFlags |= ModifierFlag::alternate;
  if (mod & KMOD_GUI) key.modifierFlags |= ModifierFlag::command;
  if (mod & KMOD_CAPS) key.modifierFlags |= ModifierFlag::capsLock;
  const SDL_Keycode code = in.key.keysym.sym;
  switch (code) {
    case SDLK_UP: key.charactersIgnoringModifiers = key.characters = KeyInput::upArrow; return key;
    case SDLK_DOWN: key.charactersIgnoringModifiers = key.characters = KeyInput::downArrow; return key;
    case SDLK_LEFT: key.charactersIgnoringModifiers = key.characters = KeyInput::leftArrow; return key;
    case SDLK_RIGHT: key.charactersIgnoringModifiers = key.characters = KeyInput::rightArrow; return key;
    default: break;
  }
  const bool shifted = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0 && code < 128 && std::isalpha(code));
  key.charactersIgnoringModifiers = characterOf(code, false);
  key.characters = (mod & (KMOD_CTRL | KMOD_GUI)) != 0 ? key.charactersIgnoringModifiers : characterOf(code, shifted);
  return key;
}

bool SdlWindowSystem::translate(const SDL_Event& in, PlatformEvent& out) {
  using Type = PlatformEvent::Type;
  const Size size = windowSize();
  switch (in.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      out.type = Type::Quit;
      return true;
    case SDL_APP_WILLENTERBACKGROUND:
      out.type = Type::Background;
      return true;
    case SDL_APP_DIDENTERFOREGROUND:
      out.type = Type::Foreground;
      return true;
    case SDL_WINDOWEVENT:
      switch (in.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.type = Type::Resized;
          out.size = {static_cast<double>(in.window.data1), static_cast<double>(in.window.data2)};
          return true;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          out.type = Type::Background;
          return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          out.type = Type::Foreground;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          out.type = Type::Exposed;
          return true;
        default:
          return false;
      }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
      if (in.type == SDL_MOUSEMOTION ? in.motion.which == SDL_TOUCH_MOUSEID : in.button.which == SDL_TOUCH_MOUSEID)
        return false;
      if (in.type == SDL_MOUSEMOTION) {
        if (!mouseDown_) return false;
        out.type = Type::TouchesMoved;
        out.touches.push_back({mouseIdentity, {double(in.motion.x), double(in.motion.y)}});
        return true;
      }
      if (in.button.button != SDL_BUTTON_LEFT) return false;
      mouseDown_ = in.type == SDL_MOUSEBUTTONDOWN;
      out.type = mouseDown_ ? Type::TouchesBegan : Type::TouchesEnded;
      out.touches.push_back({mouseIdentity, {double(in.button.x), double(in.button.y)}});
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (in.wheel.which == SDL_TOUCH_MOUSEID) return false;
      int px = 0, py = 0;
      SDL_GetMouseState(&px, &py);
      double dx = in.wheel.x, dy = in.wheel.y;
      if (in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      out.type = Type::Scrolled;
      out.wheel.location = {double(px), double(py)};
      out.wheel.delta = {dx, dy};
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      out.type = in.type == SDL_FINGERDOWN ? Type::TouchesBegan
                 : in.type == SDL_FINGERUP ? Type::TouchesEnded
                                            : Type::TouchesMoved;
      // Finger ids are small per device; keep them apart from the mouse.
      const std::uint64_t identity =
          (static_cast<std::uint64_t>(in.tfinger.fingerId) << 8) ^ static_cast<std::uint64_t>(in.tfinger.touchId) ^
          (1ull << 63);
      out.touches.push_back({identity, {in.tfinger.x * size.width, in.tfinger.y * size.height}});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (in.key.repeat != 0) return false;
      out.type = in.type == SDL_KEYDOWN ? Type::KeyDown : Type::KeyUp;
      out.press.key = keyOf(in);
      return true;
    case SDL_TEXTINPUT:
      out.type = Type::TextInput;
      out.text = in.text.text;
      return true;
    case SDL_DROPFILE:
      out.type = Type::OpenUrl;
      if (in.drop.file != nullptr) {
        out.text = in.drop.file;
        SDL_free(in.drop.file);
      }
      return !out.text.empty();
    default:
      return false;
  }
}
