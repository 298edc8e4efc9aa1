/*
 * One mutex and condition variable link both threads: arm() sets a one-shot flag, passThrough()
 * consumes it, reports inside_ and waits for released_, which stays set.
 */
#include "support/RenderThreadHold.h"

namespace testsupport {

void RenderThreadHold::arm() {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_ = true;
}

void RenderThreadHold::passThrough() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!armed_) return;
  // Cleared first, so each arm() stops one pass only.
  armed_ = false;
  inside_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return released_; });
  inside_ = false;
}

void RenderThreadHold::waitUntilInside() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return inside_; });
}

void RenderThreadHold::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

}  // namespace testsupport
