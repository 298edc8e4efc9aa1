/*
 * Keeps one process-wide key-window pointer and keeps the root controller's view sized to the
 * window, at origin 0,0. Screen reads its size and scale from the current window system.
 */
#include "platform/app/Window.h"

#include "platform/app/GLView.h"
#include "platform/app/GLViewController.h"
#include "platform/app/WindowSystem.h"

namespace {
Window* theKeyWindow = nullptr;
}

void Window::setRootViewController(std::shared_ptr<GLViewController> controller) {
  root_ = std::move(controller);
  // The root view takes the window's size whenever the controller or the bounds change.
  if (root_ && root_->view() != nullptr) root_->view()->setBounds({0, 0, bounds_.width, bounds_.height});
}

void Window::makeKeyAndVisible() { theKeyWindow = this; }

void Window::setBounds(Rect r) {
  bounds_ = r;
  if (root_ && root_->view() != nullptr) root_->view()->setBounds({0, 0, r.width, r.height});
}

Window* Window::keyWindow() { return theKeyWindow; }

void Window::resignKeyWindow(Window* window) {
  // Clears only when the given window is the key one, so destroying another window leaves the key
  // window in place.
  if (theKeyWindow == window) theKeyWindow = nullptr;
}

Rect Screen::bounds() {
  WindowSystem* system = WindowSystem::current();
  if (system == nullptr) return {};
  const Size s = system->windowSize();
  return {0, 0, s.width, s.height};
}

double Screen::nativeScale() {
  WindowSystem* system = WindowSystem::current();
  return system == nullptr ? 1.0 : system->nativeScale();
}
