/*
 * Sizes the root box from the root layer, then builds and attaches the nodes of the child entries;
 * calculate() lays the tree out and places the child layers.
 */
#include "framework/ui/flexbox/Layout.h"

#include "framework/ui/Layer.h"
#include "framework/ui/flexbox/LayoutNode.h"
#include "framework/ui/flexbox/LayoutNodeCreator.h"

namespace Flexbox {

Layout::Layout(Layer* root, const std::vector<LayoutAttribute>& attributes,
               const std::vector<LayoutDescription>& descriptions) {
  // Only the root node uses the layout's config.
  node = std::make_unique<flex::Node>(&config);
  node->setWidth(flex::Value::points(root->width));
  node->setHeight(flex::Value::points(root->height));
  layer = root;
  LayoutNodeCreator::setAttributes(this, attributes);
  for (const LayoutDescription& description : descriptions) addChild(description.buildNode());
}

Layout::~Layout() {
  // The tree goes before the settings it was built with.
  node.reset();
  children.clear();
}

void Layout::calculate() {
  // The available size is left undefined, so the root's fixed width and height decide.
  node->calculateLayout(flex::kUndefined, flex::kUndefined);
  for (auto& child : children) child->update(0, 0);
}

}  // namespace Flexbox
