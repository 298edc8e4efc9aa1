#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/layout/FlexConfig.h"
#include "platform/layout/FlexStyle.h"

namespace flex {

// A box of the layout tree. Nodes do not own each other: whoever builds the
// tree keeps every node alive (and in place) until it is no longer laid out.
// Main thread only, like the layer tree it serves.
class Node {
 public:
  // `config` must outlive the node; null uses the default settings.
  explicit Node(const Config* config = nullptr);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  void setWidth(Value v) { style_.width = v; }
  void setHeight(Value v) { style_.height = v; }
  void setMinWidth(Value v) { style_.minWidth = v; }
  void setMinHeight(Value v) { style_.minHeight = v; }
  void setMaxWidth(Value v) { style_.maxWidth = v; }
  void setMaxHeight(Value v) { style_.maxHeight = v; }
  // Width / height. Zero, negative or non-finite ratios are ignored.
  void setAspectRatio(float ratio);
  void setDirection(Direction d) { style_.direction = d; }
  void setJustifyContent(Justify j) { style_.justify = j; }
  void setAlignItems(Align a) { style_.alignItems = a; }
  // Negative or non-finite factors count as 0.
  void setFlexGrow(float grow);
  void setFlexShrink(float shrink);
  void setMargin(Edge edge, Value v) { style_.margin[static_cast<int>(edge)] = v; }
  void setPadding(Edge edge, Value v) { style_.padding[static_cast<int>(edge)] = v; }

  const Style& style() const { return style_; }
  const Config& config() const { return *config_; }

  // Inserts `child` before the child at `index` (an index past the end appends).
  // A node is a child of at most one parent.
  void insertChild(Node* child, size_t index);
  size_t childCount() const { return children_.size(); }
  Node* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  Node* parent() const { return parent_; }

  // Lays out the tree under this node. The available sizes (NaN or infinity
  // for none) size a root whose own width or height is not set.
  void calculateLayout(float availableWidth, float availableHeight);

  // Results of the last calculation, rounded to whole pixels: position in the
  // parent's border box, and border-box size.
  float left() const { return rounded_.left; }
  float top() const { return rounded_.top; }
  float width() const { return rounded_.width; }
  float height() const { return rounded_.height; }

 private:
  friend class LayoutPass;

  struct Box {
    float left = 0, top = 0, width = 0, height = 0;
  };
  // A size worked out during a layout pass, for the inputs it was asked with.
  struct Measurement {
    std::uint64_t pass = 0;  // 0: never
    float in[4] = {};
    float width = 0, height = 0;
  };

  const Config* config_;
  Style style_;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  Box computed_;  // unrounded, written by the layout pass
  Box rounded_;
  std::array<Measurement, 4> measurements_{};
  size_t nextMeasurement_ = 0;
};

}  // namespace flex
