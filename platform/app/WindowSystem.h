#pragma once

#include <memory>
#include <string>

#include "platform/app/Geometry.h"
#include "platform/app/PlatformEvent.h"

class RenderContext;

// The display the application runner shows its one window on: SDL for
// people, a scripted stand-in for tests. Main thread.
class WindowSystem {
 public:
  WindowSystem();
  virtual ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // Different for every window system the process makes (addresses repeat).
  unsigned long serial() const { return serial_; }

  // Size of the window in points.
  virtual Size windowSize() = 0;
  // Pixels per point.
  virtual double nativeScale() = 0;
  // A new OpenGL ES context for the window; null when none can be made.
  virtual std::unique_ptr<RenderContext> createContext(int apiVersion) = 0;
  // Antialiasing wish of the view: 0 or 4 samples.
  virtual void setMultisample(int samples) = 0;
  // Makes the window's surface the draw target, before a frame is drawn.
  virtual void bindDrawable() = 0;
  // Shows the frame just drawn.
  virtual void present() = 0;
  // The next pending event; false when there is none.
  virtual bool pollEvent(PlatformEvent& event) = 0;
  // Monotonic seconds.
  virtual double seconds() = 0;
  // Sleeps until `seconds()` reaches the time (or an event may be pending).
  virtual void waitUntil(double time) = 0;
  virtual void setTitle(const std::string& title) = 0;
  // Typed text arrives as TextInput events while on.
  virtual void setTextInput(bool on) = 0;
  // Frames a second the display shows; frames are never drawn faster.
  virtual double refreshRate() { return 60; }

  // The least size in points the window may be made (a layout below it
  // breaks); a window system without a resizable window ignores it.
  virtual void setMinimumSize(Size size) { (void)size; }

  // The window system of the process (set by the application runner, or by a
  // test); null when there is none, e.g. inside a plug-in host.
  static WindowSystem* current();
  static void setCurrent(WindowSystem* system);

 private:
  unsigned long serial_;
};
