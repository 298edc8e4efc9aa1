/*
 * Base row view whose hooks do nothing: no custom height, no batched background and no long press;
 * subclasses override what they need.
 */
#include "framework/ui/ScrollingListItemView.h"

#include <utility>

ScrollingListItemView::ScrollingListItemView(Graphics& graphics, std::shared_ptr<ScrollingListItem> listItem)
    : Layer(graphics, ""), item(std::move(listItem)) {
  interactive = true;
}

ScrollingListItemView::~ScrollingListItemView() {
  requestSelect = nullptr;
  requestDelete = nullptr;
  item.reset();
}

void ScrollingListItemView::draw() {}

// False makes the list use its itemHeight for this row.
bool ScrollingListItemView::hasCustomHeight() { return false; }

int ScrollingListItemView::getCustomHeight() { return 0; }

void ScrollingListItemView::draw(Drawer& drawer) { (void)drawer; }

void ScrollingListItemView::touchHeld(ScrollingList* list, int touchId, float px, float py) {
  (void)list;
  (void)touchId;
  (void)px;
  (void)py;
}
