#include "framework/ui/EventListeners.h"

std::vector<ListenerEntry> updateListeners;
std::vector<ListenerEntry> drawListeners;
std::vector<std::function<void()>> touchMovedListeners;

void callUpdateListeners() {
  for (size_t i = 0; i < updateListeners.size(); ++i) {
    // A copy: a listener that appends may move the list's storage while its
    // own function is still running.
    std::function<void()> fn = updateListeners[i].fn;
    fn();
  }
}

void callDrawListeners() {
  const std::vector<ListenerEntry> entries = drawListeners;
  for (const ListenerEntry& entry : entries) entry.fn();
}
