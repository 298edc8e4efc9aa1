#pragma once

#include "platform/app/Geometry.h"
#include "platform/audiounit/AUHostView.h"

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
