#pragma once

#include "framework/graphics/Rectf.h"

struct Graphics;

// Scissors drawing to a rectangle and, when stopped, puts back the mask that
// was in force before it (or none). Nested masks are not intersected: the
// inner rectangle replaces the outer one until the inner scope ends.
// Main thread only.
class ScopedMask {
 public:
  ScopedMask() = default;
  // Stops the mask if it is still on.
  virtual ~ScopedMask();
  ScopedMask(const ScopedMask&) = delete;
  ScopedMask& operator=(const ScopedMask&) = delete;

  // `r` in surface pixels, origin top left.
  void startMask(Graphics& g, const Rectf& r);
  // Restores the outer mask; does nothing unless started.
  void stopMask();

  bool hadMask = false;
  Rectf previous;
  Graphics* g = nullptr;
  bool started = false;
};
