#include "editor/browser/PresetListItemView.h"

#include <cmath>
#include <utility>

#include "editor/Global.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"

PresetListItemView::PresetListItemView(Graphics& graphics, std::shared_ptr<ScrollingListItem> entry,
                                       Global& look)
    : ScrollingListItemView(graphics, std::move(entry)), global(look) {}

void PresetListItemView::draw() {
  if (!item) return;
  global.font.drawVerticallyCentred(g, item->text, glm::vec2(x + 20 * g.pixelScale, y + height / 2));
}

void PresetListItemView::draw(Drawer& drawer) {
  if (drawBackground) {
    drawer.setColor(selected ? selectedColor : normalColor);
    drawer.drawRect(Rectf(x, std::trunc(y) + 2, width, std::trunc(height) - 1));
  }
  if (drawDivider) {
    drawer.setColor(dividerColor);
    drawer.drawRect(Rectf(x, std::trunc(y + height), width, 2));
  }
}
