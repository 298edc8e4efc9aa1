#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/AlertController.h"
#include "platform/app/Geometry.h"
#include "platform/app/PlatformEvent.h"

class WindowSystem;

// Shows alerts one at a time, oldest first. The standalone app shows the
// process's alerts through `shared`; a plug-in's editor owns a host of its
// own, so two editors in one host each answer their own alerts, and an
// editor's alerts go with it. The view that
// shows the app draws the alert that is up over its frame and reports where
// it drew the buttons (`setButtonFrames`); a touch that begins and ends on
// the same button picks it. The window's title bar shows it too: "title:
// message" and, for a text field, its text and a caret. While an alert is up
// it takes the keyboard: typed text goes into the first text field,
// Backspace removes its last character, Return picks the first default
// button and Escape the first cancel button (each falling back to the other
// when missing). Touches do not reach the app meanwhile. Main thread.
class AlertHost {
 public:
  AlertHost() = default;
  AlertHost(const AlertHost&) = delete;
  AlertHost& operator=(const AlertHost&) = delete;

  // The standalone app's host.
  static AlertHost& shared();

  void present(std::shared_ptr<AlertController> alert);
  bool isShowing() const { return !alerts_.empty(); }
  AlertController* current() const { return alerts_.empty() ? nullptr : alerts_.front().get(); }
  // The user picks the button at `index` of the alert that is up: the alert
  // goes away, then the handler runs. False when nothing is up or no such button.
  bool tap(size_t index);
  // An input event while an alert is up; true when the alert consumed it.
  bool handleEvent(const PlatformEvent& event);
  // Drops every alert without running a handler (the process ends, or a test resets).
  void clear();
  // Where the title is shown; null: nowhere.
  void setWindowSystem(WindowSystem* system) { windowSystem_ = system; }
  // The title bar text of the alert that is up.
  std::string titleText() const;

  // Where the buttons of the alert that is up were last drawn, in the
  // window's points, one per action in order. Cleared when the alert changes.
  void setButtonFrames(std::vector<Rect> frames) { buttonFrames_ = std::move(frames); }
  const std::vector<Rect>& buttonFrames() const { return buttonFrames_; }
  // The button under a touch that has begun and not ended; -1 when none.
  int pressedButton() const { return pressed_; }
  // Counts every change of what an alert shows (presented, typed into,
  // answered), so a view knows when to draw again.
  unsigned long changes() const { return changes_; }

 private:
  void showCurrent();

  int buttonAt(Point p) const;

  std::deque<std::shared_ptr<AlertController>> alerts_;
  std::vector<Rect> buttonFrames_;
  int pressed_ = -1;
  std::uint64_t pressedTouch_ = 0;
  unsigned long changes_ = 0;
  WindowSystem* windowSystem_ = nullptr;
  std::string idleTitle_ = "Tarvo FX";
};
