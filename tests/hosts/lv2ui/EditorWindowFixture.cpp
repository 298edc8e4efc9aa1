/*
 * Gives the editor tests an X11 host on the shared Xvfb server: SetUp connects and maps a host
 * window, skipping the test when no server runs, and TearDown closes the connection. Button,
 * motion and key events are built by hand, sent with XSendEvent, and followed by XSync so the
 * server holds them before the test idles the editor. capture reads a window back through the
 * image's colour masks into RGBA pixels that writePng stores. addKeysyms puts keysyms the keyboard
 * lacks onto unused key codes, and key then prefers those codes.
 */
#include "EditorWindowFixture.h"

#include <X11/Xutil.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "XvfbServer.h"

namespace testsupport {

namespace {

// Position of the lowest set bit and the width of a colour mask.
void maskShape(unsigned long mask, int& shift, int& bits) {
  // Returning early on an empty mask leaves shift and bits at 0; otherwise the first loop would
  // never meet a set bit and would not end.
  shift = 0;
  bits = 0;
  if (mask == 0) return;
  while (((mask >> shift) & 1) == 0) ++shift;
  while (((mask >> (shift + bits)) & 1) != 0) ++bits;
}

// Scales a masked field to 0..255. For example, mask 0xF800 has shift 11 and 5 bits, so field 31
// gives 255 and field 16 gives 16*255/31 = 131. A zero mask gives 0.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  int shift = 0, bits = 0;
  maskShape(mask, shift, bits);
  if (bits == 0) return 0;
  const unsigned long v = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>(v * 255 / ((1ul << bits) - 1));
}

}  // namespace

// Every pixel is written opaque, rows packed at width*4 bytes; false means the PNG writer failed.
bool WindowImage::writePng(const std::string& path) const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(pixels.size() * 4);
  for (const Rgba& p : pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b, 255});
  return stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4) != 0;
}

void EditorWindowFixture::SetUp() {
  XvfbServer& server = XvfbServer::get();
  // A missing server skips the test rather than failing it, and leaves display null so TearDown
  // does nothing.
  if (!server.ok()) GTEST_SKIP() << "No X server for the editor's window: " << server.error();
  display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr) << "cannot open " << server.display();
  host = makeHostWindow(1100, 700);
}

void EditorWindowFixture::TearDown() {
  // Covers a SetUp that skipped or failed before the display opened.
  if (display == nullptr) return;
  XCloseDisplay(display);  // its windows go with it
  display = nullptr;
}

XWindowId EditorWindowFixture::makeHostWindow(int width, int height, int x, int y) {
  const int screen = DefaultScreen(display);
  Window w = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                 WhitePixel(display, screen));
  XMapWindow(display, w);
  // Waits for the server so the window is mapped before an editor is created inside it.
  XSync(display, False);
  return w;
}

// Runs idle before every check, so it turns at least once. It polls every 4 ms and gives up after
// 30 s, returning false. The value idle returns is ignored.
bool EditorWindowFixture::idleUntil(const std::function<int()>& idle, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    idle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return false;
}

WindowImage EditorWindowFixture::capture(XWindowId window) {
  // Flushes pending drawing requests so the read sees them.
  XSync(display, False);
  WindowImage image;
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  XImage* x = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  // When the server refuses the read, the image comes back with no pixels filled.
  if (x == nullptr) return image;
  image.width = attributes.width;
  image.height = attributes.height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int px = 0; px < image.width; ++px) {
      const unsigned long p = XGetPixel(x, px, y);
      image.pixels[static_cast<size_t>(y) * image.width + px] = {channel(p, x->red_mask), channel(p, x->green_mask),
                                                                channel(p, x->blue_mask), 255};
    }
  }
  XDestroyImage(x);
  return image;
}

namespace {

void sendButton(Display* display, Window window, int type, int x, int y, unsigned state,
                unsigned button = Button1) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = x;
  event.xbutton.y_root = y;
  event.xbutton.button = button;
  event.xbutton.state = state;
  event.xbutton.same_screen = True;
  event.xbutton.time = CurrentTime;
  // The mask matches the event type, and propagation is off, so only `window` itself can receive
  // it.
  XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  XSync(display, False);
}

}  // namespace

// A press carries no button state, because nothing was held before it.
void EditorWindowFixture::press(XWindowId window, int x, int y) { sendButton(display, window, ButtonPress, x, y, 0); }

void EditorWindowFixture::release(XWindowId window, int x, int y) {
  // A release reports Button1 as held, as the server does for a real release.
  sendButton(display, window, ButtonRelease, x, y, Button1Mask);
}

// Press and release go out back to back, with no frame drawn between them, unlike clickAt.
void EditorWindowFixture::clickButton(XWindowId window, unsigned button, int x, int y) {
  sendButton(display, window, ButtonPress, x, y, 0, button);
  sendButton(display, window, ButtonRelease, x, y, 0, button);
}

void EditorWindowFixture::drag(XWindowId window, int x, int y) {
  XEvent event{};
  event.xmotion.type = MotionNotify;
  event.xmotion.display = display;
  event.xmotion.window = window;
  event.xmotion.root = DefaultRootWindow(display);
  event.xmotion.x = x;
  event.xmotion.y = y;
  event.xmotion.x_root = x;
  event.xmotion.y_root = y;
  // The motion reports Button1 held, so it reaches clients that select Button1MotionMask.
  event.xmotion.state = Button1Mask;
  event.xmotion.same_screen = True;
  XSendEvent(display, window, False, Button1MotionMask, &event);
  XSync(display, False);
}

void EditorWindowFixture::key(XWindowId window, const std::string& keysym, bool propagate) {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  ASSERT_NE(sym, static_cast<KeySym>(NoSymbol)) << keysym;
  KeyCode code = XKeysymToKeycode(display, sym);
  // A code from addKeysyms replaces the core mapping's code for the same keysym.
  for (const auto& [added, addedCode] : addedKeys_)
    if (added == sym) code = static_cast<KeyCode>(addedCode);
  ASSERT_NE(code, 0) << keysym;
  // Each key is sent as a press then a release. With propagate, the event can reach an ancestor
  // when `window` does not select it.
  for (const int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.state = 0;
    event.xkey.keycode = code;
    event.xkey.same_screen = True;
    XSendEvent(display, window, propagate ? True : False, type == KeyPress ? KeyPressMask : KeyReleaseMask,
               &event);
  }
  XSync(display, False);
}

void EditorWindowFixture::type(XWindowId window, const std::string& text) {
  // Each character is taken as a keysym name, and a space becomes "space". Letters and digits
  // therefore resolve.
  for (const char c : text) key(window, c == ' ' ? std::string("space") : std::string(1, c));
}

void EditorWindowFixture::addKeysyms(const std::vector<std::string>& names) {
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(display, &minCode, &maxCode);
  for (const std::string& name : names) {
    const KeySym sym = XStringToKeysym(name.c_str());
    ASSERT_NE(sym, static_cast<KeySym>(NoSymbol)) << name;
    // Keysyms the keyboard already has are skipped. The mapping is fetched again for each name, so
    // a code filled on an earlier pass is not chosen twice.
    if (XKeysymToKeycode(display, sym) != 0) continue;
    // The highest key code that carries no keysym at all.
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    ASSERT_NE(map, nullptr);
    int free = 0;
    // Scans downward from the highest code and stops at the first code whose slots are all
    // NoSymbol.
    for (int code = maxCode; code >= minCode && free == 0; --code) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
      if (empty) free = code;
    }
    XFree(map);
    ASSERT_NE(free, 0) << "no free key for " << name;
    // Fills one code with two keysyms per code.
    KeySym syms[] = {sym, sym};  // the same with and without shift
    XChangeKeyboardMapping(display, free, 2, syms, 1);
    XSync(display, False);
    addedKeys_.emplace_back(sym, free);
  }
}

void EditorWindowFixture::watchKeys(XWindowId window) {
  // Sets this connection's mask on `window` to key presses alone, replacing any earlier selection.
  XSelectInput(display, window, KeyPressMask);
  XSync(display, False);
}

long EditorWindowFixture::selectedEvents(XWindowId window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  // This is the union of the masks that every client selects on the window.
  return attributes.all_event_masks;
}

int EditorWindowFixture::keyPressesAt(XWindowId window) {
  XSync(display, False);
  int n = 0;
  XEvent event;
  // A sent event keeps the window it was sent to when it propagates: count
  // every press this connection receives, since it selects keys on `window` only.
  (void)window;
  while (XCheckTypedEvent(display, KeyPress, &event)) ++n;
  return n;
}

bool EditorWindowFixture::sizeHints(XWindowId window, long& flags, int& minWidth, int& minHeight,
                                    int& baseWidth, int& baseHeight) {
  XSizeHints hints{};
  long supplied = 0;
  // Returns false when the window has no normal hints, and leaves the outputs untouched.
  if (!XGetWMNormalHints(display, window, &hints, &supplied)) return false;
  flags = hints.flags;
  minWidth = hints.min_width;
  minHeight = hints.min_height;
  baseWidth = hints.base_width;
  baseHeight = hints.base_height;
  return true;
}

void EditorWindowFixture::resizeWindow(XWindowId window, int width, int height) {
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
}

void EditorWindowFixture::expose(XWindowId window) {
  // Zero width and height cover the whole window, and True makes the server send Expose events.
  // XFlush returns without waiting for them.
  XClearArea(display, window, 0, 0, 0, 0, True);
  XFlush(display);
}

void EditorWindowFixture::destroyWindow(XWindowId window) {
  XDestroyWindow(display, window);
  XSync(display, False);
}

void EditorWindowFixture::windowSize(XWindowId window, int& width, int& height) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  width = attributes.width;
  height = attributes.height;
}

std::string EditorWindowFixture::artifactsDir() {
  // The environment variable wins, then the build-time definition, then the current directory.
  if (const char* dir = std::getenv("TARVO_ARTIFACTS_DIR")) return dir;
#ifdef TARVO_ARTIFACTS_DIR
  return TARVO_ARTIFACTS_DIR;
#else
  return ".";
#endif
}

}  // namespace testsupport
