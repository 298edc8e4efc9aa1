#pragma once

#include <functional>
#include <vector>

// Process-wide per-frame listener lists of the frame step. Main thread only,
// unprotected. Nothing in this system adds entries.
struct ListenerEntry {
  const void* key = nullptr;  // identifies the listener for its owner; not read here
  std::function<void()> fn;
};

extern std::vector<ListenerEntry> updateListeners;
extern std::vector<ListenerEntry> drawListeners;
// Neither filled nor called in this system.
extern std::vector<std::function<void()>> touchMovedListeners;

// Calls every entry by index, reading the size again after each call: an
// entry appended by a listener is called in the same pass. An empty fn throws
// std::bad_function_call.
void callUpdateListeners();
// Calls the entries that were in the list when the walk began; entries
// appended meanwhile are first called in the next frame.
void callDrawListeners();
