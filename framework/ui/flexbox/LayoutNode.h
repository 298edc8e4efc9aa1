#pragma once

#include "framework/ui/flexbox/LayoutBase.h"

namespace Flexbox {

// An entry below the root of a layout pass, with a node of default settings.
// Held by shared pointer in its parent's children.
class LayoutNode : public LayoutBase {
 public:
  explicit LayoutNode(Layer* layer);
};

}  // namespace Flexbox
