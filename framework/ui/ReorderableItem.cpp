/*
 * Eases the item a fifth of the way to its target on each update until it is within half a pixel;
 * drawInGrid is an empty hook for subclasses.
 */
#include "framework/ui/ReorderableItem.h"

#include <cmath>

ReorderableItem::ReorderableItem(Graphics& graphics, int itemId)
    : Layer(graphics, ""), slot(itemId), id(itemId), target(*this) {}

bool ReorderableItem::isAnimating() const {
  return !dragging && (std::abs(x - target.x) >= 0.5f || std::abs(y - target.y) >= 0.5f);
}

void ReorderableItem::update() {
  if (ReorderableItem::isAnimating()) {
    // Going from x 0 towards 100 gives 20, then 36, then 48.8.
    x = static_cast<float>(0.8 * x + 0.2 * target.x);
    y = static_cast<float>(0.8 * y + 0.2 * target.y);
  }
}

void ReorderableItem::drawInGrid(Graphics& graphics, bool reordering) {
  (void)graphics;
  (void)reordering;
}
