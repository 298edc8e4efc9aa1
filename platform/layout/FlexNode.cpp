/*
 * Builds and configures layout nodes. The setters clean the flex factors and the aspect ratio
 * before storing them in the style. insertChild links each child back to its parent, and
 * calculateLayout hands the whole subtree to LayoutPass.
 */
#include "platform/layout/FlexNode.h"

#include <cmath>

#include "platform/layout/LayoutPass.h"

namespace flex {

namespace {
const Config kDefaultConfig;
}

// A null config falls back to one shared static default, which outlives every node.
Node::Node(const Config* config) : config_(config != nullptr ? config : &kDefaultConfig) {}

void Node::setAspectRatio(float ratio) {
  style_.aspectRatio = std::isfinite(ratio) && ratio > 0 ? ratio : kUndefined;
}

void Node::setFlexGrow(float grow) { style_.flexGrow = std::isfinite(grow) && grow > 0 ? grow : 0.0f; }

void Node::setFlexShrink(float shrink) {
  style_.flexShrink = std::isfinite(shrink) && shrink > 0 ? shrink : 0.0f;
}

void Node::insertChild(Node* child, size_t index) {
  if (child == nullptr || child == this) return;
  if (index > children_.size()) index = children_.size();
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent_ = this;
}

void Node::calculateLayout(float availableWidth, float availableHeight) {
  LayoutPass::run(*this, availableWidth, availableHeight);
}

}  // namespace flex
