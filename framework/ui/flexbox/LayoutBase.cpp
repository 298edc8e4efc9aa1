/*
 * Links boxes into the flexbox tree and copies the calculated boxes into their layers, recursing
 * down through the children.
 */
#include "framework/ui/flexbox/LayoutBase.h"

#include <cmath>

#include "framework/ui/Layer.h"
#include "framework/ui/flexbox/LayoutNode.h"

namespace Flexbox {

void LayoutBase::addChild(std::shared_ptr<LayoutNode> child) {
  // The raw pointer is taken before the move empties `child`. The parent's vector keeps the node
  // alive.
  flex::Node* childNode = child->node.get();
  children.push_back(std::move(child));
  node->insertChild(childNode, children.size() - 1);
}

void LayoutBase::update(float x, float y) {
  if (std::isnan(x)) x = 0;
  if (std::isnan(y)) y = 0;
  if (layer != nullptr) {
    layer->x = x + node->left();
    layer->y = y + node->top();
    layer->width = node->width();
    layer->height = node->height();
    for (auto& child : children) child->update(x, y);
  } else {
    for (auto& child : children) child->update(x + node->left(), y + node->top());
  }
}

}  // namespace Flexbox
