#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/app/Geometry.h"
#include "platform/app/Input.h"

class RenderContext;

// A view that draws with OpenGL ES: a subclass fills drawRect and the input
// methods. Main thread. Nothing here is drawn unless `display` is called (the
// view controller does, once per frame tick).
class GLView {
 public:
  enum class Multisample { None, X4 };
  enum class ColorFormat { RGBA8888 };

  GLView() = default;
  virtual ~GLView() = default;
  GLView(const GLView&) = delete;
  GLView& operator=(const GLView&) = delete;

  // One frame: the context made current, the window's surface bound,
  // drawRect with the bounds, the frame shown.
  void display();
  virtual void drawRect(Rect rect) { (void)rect; }
  // Whether the next frame would differ from the one shown. A view that can
  // tell (`knowsWhenToDisplay`) is displayed only when it says so; the
  // question is asked once per tick, after the controller's update (where a
  // view's frame tick runs) and before `display`.
  virtual bool knowsWhenToDisplay() const { return false; }
  virtual bool needsDisplay() { return true; }
  // What is shown is stale (the window was uncovered, an alert changed).
  virtual void setNeedsDisplay() {}

  // Input, locations in the view's points. The defaults pass presses on to
  // `nextResponder`.
  virtual void touchesBegan(const std::vector<Touch>& touches) { (void)touches; }
  virtual void touchesMoved(const std::vector<Touch>& touches) { (void)touches; }
  virtual void touchesEnded(const std::vector<Touch>& touches) { (void)touches; }
  virtual void touchesCancelled(const std::vector<Touch>& touches) { (void)touches; }
  // A wheel turn with the pointer at `location`: `delta` in notches, y > 0
  // away from the user (content moves towards its start).
  virtual void scrolled(Point location, Point delta) {
    (void)location;
    (void)delta;
  }
  virtual void pressesBegan(const std::vector<Press>& presses);
  virtual void pressesEnded(const std::vector<Press>& presses);

  void setDrawableMultisample(Multisample m);
  Multisample drawableMultisample() const { return multisample_; }
  void setDrawableColorFormat(ColorFormat f) { colorFormat_ = f; }
  ColorFormat drawableColorFormat() const { return colorFormat_; }
  void setContext(std::shared_ptr<RenderContext> context) { context_ = std::move(context); }
  RenderContext* context() const { return context_.get(); }
  void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
  bool isMultipleTouchEnabled() const { return multipleTouch_; }
  void setUserInteractionEnabled(bool on) { interaction_ = on; }
  bool isUserInteractionEnabled() const { return interaction_; }
  Rect bounds() const { return bounds_; }
  void setBounds(Rect r) { bounds_ = r; }

  // Receives presses the view does not handle (unset: they are dropped).
  std::function<void(const std::vector<Press>&, bool began)> nextResponder;

 private:
  Multisample multisample_ = Multisample::None;
  ColorFormat colorFormat_ = ColorFormat::RGBA8888;
  std::shared_ptr<RenderContext> context_;
  bool multipleTouch_ = false;
  bool interaction_ = true;
  Rect bounds_;
};
