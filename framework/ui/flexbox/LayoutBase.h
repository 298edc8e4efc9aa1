#pragma once

#include <memory>
#include <vector>

#include "platform/layout/FlexNode.h"

class Layer;

namespace Flexbox {

class LayoutNode;

// A box of a layout pass: its flexbox node, its child entries in insertion
// order and the layer it places (null for a pure grouping box; never owned).
class LayoutBase {
 public:
  LayoutBase(const LayoutBase&) = delete;
  LayoutBase& operator=(const LayoutBase&) = delete;

  void addChild(std::shared_ptr<LayoutNode> child);
  // Writes the calculated rectangles into the layers of this subtree. A layer
  // is placed at (x, y) plus its box's position, and its children get the
  // same (x, y); a grouping box passes (x, y) plus its own position down.
  // Undefined offsets count as 0.
  void update(float x, float y);

  std::unique_ptr<flex::Node> node;
  std::vector<std::shared_ptr<LayoutNode>> children;
  Layer* layer = nullptr;

 protected:
  LayoutBase() = default;
  ~LayoutBase() = default;
};

}  // namespace Flexbox
