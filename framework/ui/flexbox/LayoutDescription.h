#pragma once

#include <memory>
#include <vector>

#include "framework/ui/flexbox/LayoutAttribute.h"

class Layer;

namespace Flexbox {

class LayoutNode;

// One entry of a layout description tree: the layer it places (null for a
// grouping box; never owned), its attributes and its child entries.
struct LayoutDescription {
  LayoutDescription(Layer* layer, std::vector<LayoutAttribute> attributes,
                    std::vector<LayoutDescription> children = {});

  // A node for this entry with its attributes applied, and its subtree.
  std::shared_ptr<LayoutNode> buildNode() const;

  Layer* layer = nullptr;
  std::vector<LayoutAttribute> attributes;
  std::vector<LayoutDescription> children;
};

}  // namespace Flexbox
