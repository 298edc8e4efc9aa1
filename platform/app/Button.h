#pragma once

#include <functional>
#include <vector>

// A button's control events and the actions registered for them. Main thread.
class Button {
 public:
  enum ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
  };
  virtual ~Button() = default;

  // Runs `action` for every event among `events`.
  void addTarget(std::function<void(Button&)> action, unsigned events);
  // The button reports the events (a tap sends TouchDown then TouchUpInside).
  void sendActions(unsigned events);

 private:
  struct Target {
    std::function<void(Button&)> action;
    unsigned events;
  };
  std::vector<Target> targets_;
};
