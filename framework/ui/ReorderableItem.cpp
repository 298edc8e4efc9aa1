#include "framework/ui/ReorderableItem.h"

#include <cmath>

ReorderableItem::ReorderableItem(Graphics& graphics, int itemId)
    : Layer(graphics, ""), slot(itemId), id(itemId), target(*this) {}

void ReorderableItem::update() {
  if (dragging) return;
  if (std::abs(x - target.x) >= 0.5f || std::abs(y - target.y) >= 0.5f) {
    x = static_cast<float>(0.8 * x + 0.2 * target.x);
    y = static_cast<float>(0.8 * y + 0.2 * target.y);
  }
}

void ReorderableItem::drawInGrid(Graphics& graphics, bool reordering) {
  (void)graphics;
  (void)reordering;
}
