#pragma once

#include <memory>

#include "platform/app/Geometry.h"

class GLViewController;

// The app's one window: a size and the controller whose view fills it. The
// application runner delivers input to the key window's root controller.
class Window {
 public:
  explicit Window(Rect bounds) : bounds_(bounds) {}
  ~Window() { resignKeyWindow(this); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void setRootViewController(std::shared_ptr<GLViewController> controller);
  GLViewController* rootViewController() const { return root_.get(); }
  // Makes this the key window; the runner shows it.
  void makeKeyAndVisible();
  bool isKeyWindow() const { return keyWindow() == this; }
  Rect bounds() const { return bounds_; }
  void setBounds(Rect r);

  static Window* keyWindow();
  // Forgets the key window (its owner is going away).
  static void resignKeyWindow(Window* window);

 private:
  Rect bounds_;
  std::shared_ptr<GLViewController> root_;
};

// The display the window is on: its size in points and pixels per point.
// Without a window system: 0 by 0, scale 1.
class Screen {
 public:
  static Rect bounds();
  static double nativeScale();
};
