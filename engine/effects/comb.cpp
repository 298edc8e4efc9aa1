/*
 * Binds a comb filter to delay storage it doesn't own and sets its damping and feedback. Mute
 * zeroes both the filter state and that storage.
 */
#include "engine/effects/comb.h"

#include <algorithm>

comb::comb() = default;

void comb::setbuffer(float* storage, int size) {
  buffer = storage;
  bufsize = size;
  bufidx = 0;
}

void comb::mute() {
  filterstore = 0;
  if (buffer != nullptr) std::fill(buffer, buffer + bufsize, 0.0f);
}

void comb::setdamp(float d) {
  damp1 = d;
  damp2 = 1 - d;
}

void comb::setfeedback(float f) { feedback = f; }
