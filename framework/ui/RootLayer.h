#pragma once

#include "framework/ui/Layer.h"

// Top of an app's layer tree: named "root" and transparent, so it draws
// nothing of its own. The event dispatcher hands it every touch in surface
// pixels.
class RootLayer : public Layer {
 public:
  explicit RootLayer(Graphics& g);
};
