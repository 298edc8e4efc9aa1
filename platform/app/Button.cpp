/*
 * Keeps each registered action with its event mask and runs every action whose mask shares a bit
 * with the reported events.
 */
#include "platform/app/Button.h"

#include <utility>

void Button::addTarget(std::function<void(Button&)> action, unsigned events) {
  targets_.push_back({std::move(action), events});
}

void Button::sendActions(unsigned events) {
  const std::vector<Target> targets = targets_;  // an action may add targets
  // An action runs once per call, even when several of its events are sent together.
  for (const Target& t : targets)
    if ((t.events & events) != 0 && t.action) t.action(*this);
}
