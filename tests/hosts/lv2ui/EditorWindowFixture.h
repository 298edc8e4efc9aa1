#pragma once

// What the tests of the plug-in's editor in a host's window share: an X
// server (a private Xvfb), a host window of the test's own on it, the
// editor's window read back as pixels, and X input sent to the editor's
// window as a person's mouse would send it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/GLContext.h"

struct _XDisplay;

namespace testsupport {

// The editor's window behind its panels: the background colour 0x2E2255 at 70 %.
inline constexpr Rgba kBehindPanels{32, 24, 60, 255};

// An X window id (the fixture keeps Xlib's headers to itself: its names clash
// with the view layer's).
using XWindowId = unsigned long;

// Pixels of an X window, rows from the top.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;
  Rgba at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool writePng(const std::string& path) const;
};

class EditorWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new mapped top-level window standing for the host's window, at x, y
  // on the screen.
  XWindowId makeHostWindow(int width, int height, int x = 0, int y = 0);
  // Calls `idle` (the editor's idle) every few milliseconds until `done`
  // answers true or thirty seconds pass (a loaded machine draws slowly); false on timeout.
  static bool idleUntil(const std::function<int()>& idle, const std::function<bool()>& done);
  // What the X server shows in the window now.
  WindowImage capture(XWindowId window);
  // A left-button press, moves and release sent to the window, as the
  // server would deliver a mouse's; coordinates in the window.
  void press(XWindowId window, int x, int y);
  void drag(XWindowId window, int x, int y);
  void release(XWindowId window, int x, int y);
  // A click of `button` (X numbers: 4 and 5 are a notch of the wheel away
  // from and towards the user, 6 and 7 left and right), no other held.
  void clickButton(XWindowId window, unsigned button, int x, int y);
  // A key pressed and released (an X keysym name: "a", "Return", "Escape",
  // "BackSpace"), sent to the window with the keyboard's key code; with
  // `propagate`, a window that does not take keys passes it to its parent.
  void key(XWindowId window, const std::string& keysym, bool propagate = false);
  // Each character of `text` (letters, digits, space) as a key.
  void type(XWindowId window, const std::string& text);
  // Gives each keysym (X names: "eacute", "Cyrillic_a", "EuroSign") a key of
  // its own on the server's keyboard when it has none, as a layout for that
  // language would; `key` then presses it. Connections opened afterwards
  // (an editor's) read the new keyboard.
  void addKeysyms(const std::vector<std::string>& names);
  // Starts counting the key presses that reach `window` (its own client's
  // selection; select on one window at a time); then the presses counted so far.
  void watchKeys(XWindowId window);
  // The events some client (any) selects on the window, as an X event mask.
  long selectedEvents(XWindowId window);
  int keyPressesAt(XWindowId window);
  // The window's WM_NORMAL_HINTS: flags bits 16 (PMinSize) and 256
  // (PBaseSize) and the sizes; false when it has none.
  bool sizeHints(XWindowId window, long& flags, int& minWidth, int& minHeight, int& baseWidth,
                 int& baseHeight);
  void resizeWindow(XWindowId window, int width, int height);
  // The window uncovered, as the server reports it when something above it
  // moves away: its client gets an Expose event.
  void expose(XWindowId window);
  void destroyWindow(XWindowId window);
  // The size the X server gives the window.
  void windowSize(XWindowId window, int& width, int& height);

  static std::string artifactsDir();

  _XDisplay* display = nullptr;
  XWindowId host = 0;

 private:
  // Keys given by addKeysyms: keysym, key code.
  std::vector<std::pair<unsigned long, int>> addedKeys_;
};

}  // namespace testsupport
