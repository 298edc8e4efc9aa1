/*
 * Draws a string row in two passes: the text through the layer tree, and the background and
 * divider rectangles into the list's shared mesh.
 */
#include "framework/ui/ScrollingListStringView.h"

#include <cmath>
#include <utility>

#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"

ScrollingListStringView::ScrollingListStringView(Graphics& graphics, std::shared_ptr<ScrollingListItem> listItem)
    : ScrollingListItemView(graphics, std::move(listItem)) {}

void ScrollingListStringView::draw() {
  if (!item) return;
  g.drawTextVerticallyCentred(item->text, glm::vec2(x + 20 * g.pixelScale, y + height / 2));
}

void ScrollingListStringView::draw(Drawer& drawer) {
  if (drawBackground) {
    drawer.setColor(selected ? selectedColor : normalColor);
    // Only the integer parts are used. With y 40.6 and height 50.3 the background is 49 high from
    // 42, and the divider starts at 90.
    drawer.drawRect(Rectf(x, std::trunc(y) + 2, width, std::trunc(height) - 1));
  }
  if (drawDivider) {
    drawer.setColor(dividerColor);
    drawer.drawRect(Rectf(x, std::trunc(y + height), width, 2));
  }
}
