/*
 * Gives a box below the root its own default node and layer.
 */
#include "framework/ui/flexbox/LayoutNode.h"

namespace Flexbox {

LayoutNode::LayoutNode(Layer* l) {
  node = std::make_unique<flex::Node>();
  layer = l;
}

}  // namespace Flexbox
