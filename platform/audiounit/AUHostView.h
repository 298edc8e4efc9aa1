#pragma once

#include <vector>

#include "platform/app/Geometry.h"

class GLView;
class Window;

// The view a plug-in's view controller draws into, placed by the host inside
// its own window. It lists the GL views shown in it (not owned: the view
// controller that adds one keeps it alive). Main thread.
class AUHostView {
 public:
  Rect frame() const { return frame_; }
  void setFrame(Rect frame) { frame_ = frame; }
  // The window the host placed the view in; null while it is not shown.
  Window* window() const { return window_; }
  void setWindow(Window* window) { window_ = window; }

  const std::vector<GLView*>& subviews() const { return subviews_; }
  void addSubview(GLView* view);
  void removeAllSubviews() { subviews_.clear(); }

 private:
  Rect frame_;
  Window* window_ = nullptr;  // not owned
  std::vector<GLView*> subviews_;
};
