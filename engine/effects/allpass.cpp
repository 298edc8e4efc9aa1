/*
 * Binds an all-pass section to delay storage it doesn't own, sets its feedback and zeroes that
 * storage.
 */
#include "engine/effects/allpass.h"

#include <algorithm>

allpass::allpass() = default;

void allpass::setbuffer(float* storage, int size) {
  buffer = storage;
  bufsize = size;
  // Restart at slot 0 so the index stays inside the new size.
  bufidx = 0;
}

void allpass::mute() {
  if (buffer != nullptr) std::fill(buffer, buffer + bufsize, 0.0f);
}

void allpass::setfeedback(float f) { feedback = f; }
