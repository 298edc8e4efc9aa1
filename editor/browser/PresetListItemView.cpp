/*
 * Draws one preset row: the name, fitted to the row's width and cached, and separately, through a
 * shared Drawer, the row's background and divider.
 */
#include "editor/browser/PresetListItemView.h"

#include <cmath>
#include <utility>

#include "editor/Global.h"
#include "editor/widgets/DisplayText.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"

PresetListItemView::PresetListItemView(Graphics& graphics, std::shared_ptr<ScrollingListItem> entry,
                                       Global& look)
    : ScrollingListItemView(graphics, std::move(entry)), global(look) {}

void PresetListItemView::draw() {
  if (!item) return;
  // A name longer than the row ends in dots at the row's right edge.
  const float left = 20 * g.pixelScale;
  const float room = width - 2 * left;
  // Refits only when the name or the room changes; fittedWidth starts at -1, so the first draw
  // always fits.
  if (item->text != fittedFrom || room != fittedWidth) {
    fittedFrom = item->text;
    fittedWidth = room;
    fitted = displaytext::fit(global.font, item->text, room);
  }
  global.font.drawVerticallyCentred(g, fitted, glm::vec2(x + left, y + height / 2));
}

void PresetListItemView::draw(Drawer& drawer) {
  if (drawBackground) {
    drawer.setColor(selected ? selectedColor : normalColor);
    drawer.drawRect(Rectf(x, std::trunc(y) + 2, width, std::trunc(height) - 1));
  }
  if (drawDivider) {
    drawer.setColor(dividerColor);
    // The divider sits on the truncated bottom edge: a row at y 0 that is 40.6 high gets a divider
    // from 40 to 42.
    drawer.drawRect(Rectf(x, std::trunc(y + height), width, 2));
  }
}
