#pragma once

#include <memory>

#include "platform/app/Geometry.h"

class AlertController;
class AlertHost;
class GLView;

// Shows one GLView and drives its frames: the application runner calls
// update() and then the view's display() up to preferredFramesPerSecond times
// a second while the controller is not paused. Main thread.
class GLViewController {
 public:
  GLViewController() = default;
  virtual ~GLViewController() = default;
  GLViewController(const GLViewController&) = delete;
  GLViewController& operator=(const GLViewController&) = delete;

  void setPreferredFramesPerSecond(int fps) { fps_ = fps < 1 ? 1 : fps; }
  int preferredFramesPerSecond() const { return fps_; }
  void setView(std::shared_ptr<GLView> view) { view_ = std::move(view); }
  GLView* view() const { return view_.get(); }

  // The runner pauses the frames (window hidden, app in the background) and
  // resumes them; a change is reported through willPause. A controller starts
  // paused: the runner resumes it before its first frame.
  void setPaused(bool paused);
  bool isPaused() const { return paused_; }

  // Called before every frame.
  virtual void update() {}
  // The frame loop pauses (true) or resumes (false).
  virtual void willPause(bool paused) { (void)paused; }
  // Once, before the first frame.
  virtual void viewDidAppear() {}
  // The window takes a new size, in points, before the view's bounds change.
  virtual void viewWillTransitionToSize(Size size) { (void)size; }

  // Shows a modal alert over the controller, through its alert host.
  void presentViewController(std::shared_ptr<AlertController> alert);
  // The alert host this controller presents on: the process's (the
  // standalone app's) unless one of its own was given, as a plug-in's
  // editor does. The host must outlive the controller's use of it.
  void setAlertHost(AlertHost* host) { alertHost_ = host; }
  AlertHost& alertHost() const;

 private:
  AlertHost* alertHost_ = nullptr;
  std::shared_ptr<GLView> view_;
  int fps_ = 30;
  bool paused_ = true;
};
