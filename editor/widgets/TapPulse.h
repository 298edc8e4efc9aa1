#pragma once

#include <cmath>

#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/Layer.h"

// The pulse of the editor's tap icons: after a touch-down the icon brightens,
// grows by half and turns a quarter turn over frames 1 to 20 of the
// 60-frames-per-second loop, then rests at alpha 0.3.
namespace tappulse {

constexpr int kFrames = 20;

// One frame's step: the frame count runs on while animating and returns to 0
// on the frame after the last.
inline void step(int& frame, bool& animating) {
  if (!animating) return;
  const int before = frame;
  frame += 1;
  if (before >= kFrames) {
    frame = 0;
    animating = false;
  }
}

// Brightness 0 at rest, 1 half way through the pulse.
inline float amount(int frame) {
  const float t = float(frame) / kFrames;
  return 0.5f * std::sin(2 * float(M_PI) * t - float(M_PI) / 2) + 0.5f;
}

// Sets the colour and the model matrix so that a drawing of s by s units at
// the origin fills the layer (pulsing about its centre). The caller pops.
inline void pushTransform(Layer& layer, int frame, float s) {
  Graphics& g = layer.g;
  const float t = float(frame) / kFrames;
  const float a = amount(frame);
  g.setColor(1, 1, 1, 0.3f + 0.7f * a);
  g.pushMatrix();
  g.translate(layer.x + layer.width / 2, layer.y + layer.height / 2);
  if (frame >= 1) {
    g.rotateZ(smootherstep(t) * float(M_PI) / 2);
    g.scale(1 + 0.5f * a);
  }
  g.scale(layer.width / s);
  g.translate(-s / 2, -s / 2);
}

}  // namespace tappulse
