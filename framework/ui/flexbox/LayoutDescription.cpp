/*
 * Holds a layout tree as plain values. buildNode recurses depth first, applying each entry's
 * attributes before attaching its children in order.
 */
#include "framework/ui/flexbox/LayoutDescription.h"

#include <utility>

#include "framework/ui/flexbox/LayoutNode.h"
#include "framework/ui/flexbox/LayoutNodeCreator.h"

namespace Flexbox {

LayoutDescription::LayoutDescription(Layer* l, std::vector<LayoutAttribute> attrs,
                                     std::vector<LayoutDescription> kids)
    : layer(l), attributes(std::move(attrs)), children(std::move(kids)) {}

std::shared_ptr<LayoutNode> LayoutDescription::buildNode() const {
  auto node = std::make_shared<LayoutNode>(layer);
  LayoutNodeCreator::setAttributes(node.get(), attributes);
  // Each call builds a fresh subtree, so one description can be built more than once.
  for (const LayoutDescription& child : children) node->addChild(child.buildNode());
  return node;
}

}  // namespace Flexbox
