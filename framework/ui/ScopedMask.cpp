/*
 * Saves the mask in force, sets the new one, and on stop or destruction puts the saved one back or
 * turns masking off.
 */
#include "framework/ui/ScopedMask.h"

#include "framework/graphics/Graphics.h"

ScopedMask::~ScopedMask() { stopMask(); }

void ScopedMask::startMask(Graphics& graphics, const Rectf& r) {
  g = &graphics;
  started = true;
  hadMask = g->isMaskOn();
  if (hadMask) previous = g->getMaskRect();
  g->maskOn(r);
}

void ScopedMask::stopMask() {
  if (!started) return;
  if (hadMask) {
    g->maskOn(previous);
  } else {
    g->maskOff();
  }
  started = false;
}
