#pragma once

// An OpenGL ES context of the window system. Main thread.
class RenderContext {
 public:
  virtual ~RenderContext() = default;
  // Makes the context current on the calling thread; false when it cannot.
  virtual bool makeCurrent() = 0;
  int apiVersion = 3;
};
