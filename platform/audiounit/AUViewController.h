#pragma once

#include <memory>
#include <vector>

#include "platform/app/Geometry.h"
#include "platform/audiounit/AudioUnitTypes.h"

class AudioUnitBase;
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

// What a host asks of a plug-in's view controller: the audio unit.
class AUAudioUnitFactory {
 public:
  virtual ~AUAudioUnitFactory() = default;
  // Null on failure, with `error` (when given) filled.
  virtual std::shared_ptr<AudioUnitBase> createAudioUnit(const AudioComponentDescription& description,
                                                         AudioUnitError* error) = 0;
};

// Base of a plug-in's view controller. The host owns the controller, sizes
// and places its view and calls the appearance hooks; all on the main thread.
class AUViewController {
 public:
  AUViewController() = default;
  virtual ~AUViewController() = default;
  AUViewController(const AUViewController&) = delete;
  AUViewController& operator=(const AUViewController&) = delete;

  AUHostView& view() { return view_; }

  // The size, in points, the plug-in asks the host for.
  Size preferredContentSize;

  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  // After the host changed the view's frame.
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  // The host is about to give the view a new size, in points.
  virtual void viewWillTransitionToSize(Size size) { (void)size; }

 private:
  AUHostView view_;
};
