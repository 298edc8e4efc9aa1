#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/app/AlertController.h"
#include "platform/app/PlatformEvent.h"

class WindowSystem;

// Shows the alerts of the process one at a time, oldest first, on the
// window's title bar: "title: message" and, for a text field, its text and a
// caret. While an alert is up it takes the keyboard: typed text goes into the
// first text field, Backspace removes its last character, Return picks the
// first default button and Escape the first cancel button (each falling back
// to the other when missing). Touches do not reach the app meanwhile. Main
// thread.
class AlertHost {
 public:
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

 private:
  void showCurrent();

  std::deque<std::shared_ptr<AlertController>> alerts_;
  WindowSystem* windowSystem_ = nullptr;
  std::string idleTitle_ = "Tarvo FX";
};
