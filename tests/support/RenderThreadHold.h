#pragma once

#include <condition_variable>
#include <mutex>

namespace testsupport {

// Stops a render thread in the middle of a block and keeps it there until
// the test lets it go, so that the test can act while a block is under way.
// The render thread calls passThrough() from inside its block (in an effect,
// a host callback); the test arms the hold, starts the block, waits until
// the render thread is inside, acts, and releases it.
class RenderThreadHold {
 public:
  RenderThreadHold() = default;
  RenderThreadHold(const RenderThreadHold&) = delete;
  RenderThreadHold& operator=(const RenderThreadHold&) = delete;

  // Test thread: the next passThrough() stops.
  void arm();
  // Render thread: stops here once armed, until release(); else returns.
  void passThrough();
  // Test thread: returns once the render thread stopped in passThrough().
  void waitUntilInside();
  // Test thread: lets the held render thread go on (and every later one).
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false, inside_ = false, released_ = false;
};

}  // namespace testsupport
