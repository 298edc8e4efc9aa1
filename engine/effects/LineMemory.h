#pragma once

#include <cstddef>

// A fixed number of floats, all 0 at construction, for delay lines and
// recordings. Large blocks are mapped with their pages made present at once
// (zero from the system, so nothing is written twice): far cheaper at
// start-up than touching page after page, and the audio thread never meets a
// page that is not there yet. Smaller blocks come zeroed from the heap.
// Made and freed off the audio thread; reading and writing is audio safe.
class LineMemory {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit LineMemory(size_t count);
  ~LineMemory();
  LineMemory(const LineMemory&) = delete;
  LineMemory& operator=(const LineMemory&) = delete;

  float* data() { return values; }
  const float* data() const { return values; }
  size_t size() const { return count; }
  float* begin() { return values; }
  float* end() { return values + count; }
  float& operator[](size_t i) { return values[i]; }
  const float& operator[](size_t i) const { return values[i]; }
  // Every value back to 0 (audio safe: writes only).
  void clear();
  // Main thread, audio stopped: every page touched, no value changed
  // (memorytouch::touchPages).
  void touch();

 private:
  float* values = nullptr;
  size_t count = 0;
  bool mapped = false;
};
