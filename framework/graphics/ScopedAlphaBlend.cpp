/*
 * Records the blending flag in Graphics, sets the requested one, and restores the recorded flag on
 * destruction.
 */
#include "framework/graphics/ScopedAlphaBlend.h"

#include "framework/graphics/Graphics.h"

ScopedAlphaBlend::ScopedAlphaBlend(Graphics& graphics, bool enabled)
    : g(graphics), previous(graphics.blendingEnabled) {
  g.setBlending(enabled);
}

ScopedAlphaBlend::~ScopedAlphaBlend() { g.setBlending(previous); }
