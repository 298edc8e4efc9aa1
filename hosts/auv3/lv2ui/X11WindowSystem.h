#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/app/WindowSystem.h"

struct _XDisplay;

// The window system of one plug-in editor inside a host: its own connection
// to the X server, a child window of the host's window with an EGL window
// surface (OpenGL ES 3, Mesa), and the window's events as platform events.
// Sizes are pixels, and a point is a pixel. Main thread (the host's UI
// thread); a process may hold several, one per open editor.
class X11WindowSystem : public WindowSystem {
 public:
  // A child window of `parent`, width by height pixels, not yet shown. Null
  // with `error` filled when there is no X display, no EGL on it or no
  // OpenGL ES 3 configuration.
  static std::unique_ptr<X11WindowSystem> create(unsigned long parent, int width, int height,
                                                 std::string& error);
  // Destroys the surface and the window (unless the host already did) and
  // closes the connection. Every context made here must be gone first.
  ~X11WindowSystem() override;

  // The child window's id.
  unsigned long window() const;
  // Shows the child window.
  void show();
  // Asks for a new size (pixels); the window's own report of the change
  // arrives as a Resized event.
  void resize(int width, int height);
  // Tells window managers and embedding hosts the size the editor prefers
  // (base size) and the smallest it lays out in (minimum size), in pixels.
  void setSizeHints(int width, int height, int minWidth, int minHeight);
  // The host's window's size now, asked of the server; false when the host's
  // window is gone.
  bool parentSize(int& width, int& height);
  // Keys reach the editor's window only while it wants them (a dialog takes
  // text); otherwise the server passes them on to the host's window, so the
  // host's own shortcuts keep working over the editor.
  void setKeyboardWanted(bool wanted);
  bool keyboardWanted() const { return keyboard_; }
  // True once after the window was exposed or changed size: a frame is due
  // even when the frame clock says otherwise.
  bool takeExposed();
  // False once the host destroyed the window (or its parent).
  bool windowAlive() const;
  bool isMapped() const;

  Size windowSize() override;
  double nativeScale() override { return 1.0; }
  std::unique_ptr<RenderContext> createContext(int apiVersion) override;
  void setMultisample(int samples) override { multisample_ = samples; }
  int multisample() const { return multisample_; }
  // The window's surface with a viewport of its whole size.
  void bindDrawable() override;
  void present() override;
  bool pollEvent(PlatformEvent& event) override;
  double seconds() override;
  void waitUntil(double time) override;
  // A child window has no title; typed text arrives with the keys (see
  // setKeyboardWanted) as TextInput events after their KeyDown.
  void setTitle(const std::string& title) override { (void)title; }
  void setTextInput(bool on) override { (void)on; }

  struct Connection;

 private:
  X11WindowSystem() = default;
  // Turns one X event into platform events (none, one or more).
  void translate(void* xevent);

  std::shared_ptr<Connection> connection_;
  std::deque<PlatformEvent> pending_;
  int multisample_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool exposed_ = true;
  bool mapped_ = false;
  bool buttonDown_ = false;
  bool keyboard_ = false;
};
