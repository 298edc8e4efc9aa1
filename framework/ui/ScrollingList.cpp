/*
 * Builds one row view per entry through getNewListItem, stacks them in the Scroller's content, and
 * follows one touch to tell a tap, a drag and a long press apart. Selection is kept both in
 * selectedIndex and in each row's selected flag. Rows marked for deletion shrink in update and are
 * removed with their entry; restack then closes the gap. Each callback is called through a copy
 * and followed by a check of alive_, and rebuilds_ tells update when a callback replaced the rows.
 */
#include "framework/ui/ScrollingList.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Log.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/ScrollingListStringView.h"

namespace {

// A path longer than this (pixels, either side) is a drag, not a tap.
constexpr float kTapSlop = 10;
// Seconds a still press takes to become a long press.
constexpr double kHoldTime = 0.5;
// A collapsing row keeps this much of its height per frame.
constexpr double kCollapse = 0.9;

}  // namespace

// With no entries yet, updateItems here only empties the content.
ScrollingList::ScrollingList(Graphics& graphics, float height) : Scroller(graphics), itemHeight(height) {
  getNewListItem = [this](std::shared_ptr<ScrollingListItem> entry) -> ScrollingListItemView* {
    return new ScrollingListStringView(g, std::move(entry));
  };
  updateItems();
}

// Expiring alive_ is how report and update learn, after a callback, that the list is gone.
ScrollingList::~ScrollingList() { alive_.reset(); }

void ScrollingList::setItemHeight(float height) {
  itemHeight = height;
  updateItems();
}

void ScrollingList::setItems(const std::vector<std::shared_ptr<ScrollingListItem>>& entries) {
  if (&entries != &items) items = entries;
  updateItems();
  // The rows are new, so this mainly clears selectedIndex and reports -1 if a row was selected.
  unselect();
}

std::shared_ptr<ScrollingListItem> ScrollingList::getSelectedItem() {
  if (selectedIndex < 0 || selectedIndex >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<size_t>(selectedIndex)];
}

void ScrollingList::unselect() {
  pressed = false;
  if (selectedIndex == -1) return;
  if (ScrollingListItemView* row = rowAt(selectedIndex)) row->selected = false;
  selectedIndex = -1;
  report(-1);
}

void ScrollingList::updateItems() {
  Scroller::clear();
  // The rows waiting to collapse were just deleted with the others.
  collapsingCells.clear();
  // An update loop in progress compares this count to know its row pointers are stale.
  ++rebuilds_;
  for (const auto& entry : items) {
    ScrollingListItemView* view = getNewListItem(entry);
    view->width = width;
    // A custom height wins over itemHeight; layout runs once the size is final.
    view->height = view->hasCustomHeight() ? static_cast<float>(view->getCustomHeight()) : itemHeight;
    view->layoutSelfAndChildren();
    // Both callbacks check indexOf, so a view no longer among the rows is ignored.
    view->requestSelect = [this, view]() { select(view); };
    view->requestDelete = [this, view]() { collapseAndDeleteCell(view); };
    if (content->getNumChildren() > 0) {
      const Layer* last = content->getLastChild();
      // Each row starts where the previous one ends.
      view->y = last->y + last->height;
    }
    addContent(view);
  }
}

void ScrollingList::collapseAndDeleteCell(ScrollingListItemView* cell) {
  // Asked twice, the row would be deleted twice; a layer that is not one of
  // the rows is not ours to delete.
  if (indexOf(cell) < 0) return;
  if (std::find(collapsingCells.begin(), collapsingCells.end(), cell) != collapsingCells.end()) return;
  collapsingCells.push_back(cell);
}

void ScrollingList::doLayout() {
  updateItems();
  // A new mesh is created on the next draw.
  vbo.reset();
}

ScrollingListItemView* ScrollingList::rowAt(int index) {
  if (index < 0 || index >= content->getNumChildren()) return nullptr;
  return dynamic_cast<ScrollingListItemView*>(content->children[static_cast<size_t>(index)]);
}

int ScrollingList::indexOf(const ScrollingListItemView* row) const {
  const auto& rows = content->children;
  auto it = std::find(rows.begin(), rows.end(), row);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void ScrollingList::select(ScrollingListItemView* view) {
  const int index = indexOf(view);
  if (index < 0) return;
  for (int i = 0; i < content->getNumChildren(); ++i) {
    if (ScrollingListItemView* row = rowAt(i)) row->selected = row == view;
  }
  selectedIndex = index;
  report(index);
}

bool ScrollingList::report(int index) {
  if (!onSelect) return true;
  std::weak_ptr<char> alive = alive_;
  auto callback = onSelect;
  callback(index);
  return !alive.expired();
}

bool ScrollingList::touchDown(float px, float py, int id) {
  // A second finger is swallowed, so it neither scrolls nor selects.
  if (touchId != -1) return true;
  touchId = id;
  held = false;
  Scroller::touchDown(px, py, id);
  pressed = true;
  touchDownTime = static_cast<float>(g.currFrameTime);
  touchStart = glm::vec2(px, py);
  touchExtent.setFromCentre(px, py, 0, 0);
  selectedIndex = -1;
  // The touch point in content space, to test against each row's rectangle.
  const glm::vec2 p = touchStart - glm::vec2(x + content->x, y + content->y);
  for (int i = 0; i < content->getNumChildren(); ++i) {
    ScrollingListItemView* row = rowAt(i);
    if (row == nullptr) continue;
    row->selected = row->inside(p);
    if (row->selected) selectedIndex = i;
  }
  return true;
}

void ScrollingList::touchMoved(float px, float py, int id) {
  if (id != touchId) return;
  Scroller::touchMoved(px, py, id);
  touchExtent.growToInclude(glm::vec2(px, py));
  // A finger drifting 12 pixels sideways passes the 10-pixel slop, so the tap is cancelled and the
  // row unselected.
  if (std::max(touchExtent.width, touchExtent.height) > kTapSlop) {
    pressed = false;
    if (selectedIndex != -1) {
      if (ScrollingListItemView* row = rowAt(selectedIndex)) row->selected = false;
      selectedIndex = -1;
      report(-1);
    }
  }
}

void ScrollingList::touchUp(float px, float py, int id) {
  if (id != touchId) return;
  touchId = -1;
  Scroller::touchUp(px, py, id);
  // Reports -1 for a tap that hit no row.
  if (pressed) report(selectedIndex);
}

void ScrollingList::touchHeld() {
  const glm::vec2 p = touchStart - glm::vec2(x + content->x, y + content->y);
  for (int i = 0; i < content->getNumChildren(); ++i) {
    ScrollingListItemView* row = rowAt(i);
    if (row != nullptr && row->inside(p)) {
      row->touchHeld(this, touchId, p.x, p.y);
      return;
    }
  }
}

void ScrollingList::update() {
  Scroller::update();

  // Fires once per touch, and only if the path stayed within the slop for over half a second.
  if (touchId != -1 && std::max(touchExtent.width, touchExtent.height) < kTapSlop && !held &&
      g.currFrameTime - touchDownTime > kHoldTime) {
    // Set first: the row's hook may destroy the list.
    held = true;
    std::weak_ptr<char> alive = alive_;
    touchHeld();
    if (alive.expired()) return;
  }

  if (collapsingCells.empty()) return;
  const unsigned rebuild = rebuilds_;
  for (size_t i = 0; i < collapsingCells.size();) {
    ScrollingListItemView* row = collapsingCells[i];
    // A 60-pixel row drops below half a pixel after 46 frames.
    row->height = static_cast<float>(row->height * kCollapse);
    if (row->height >= 0.5f) {
      ++i;
      continue;
    }
    // The rows below shift up, so a stored index is stale.
    selectedIndex = -1;
    auto entry = std::find(items.begin(), items.end(), row->item);
    if (entry != items.end()) {
      Log::d() << "Found item to delete";
      if (onDelete) {
        std::weak_ptr<char> alive = alive_;
        auto callback = onDelete;
        const std::shared_ptr<ScrollingListItem> deleted = *entry;
        callback(deleted);
        if (alive.expired()) return;
        // The callback rebuilt the rows (and so deleted this one).
        if (rebuilds_ != rebuild) return;
        // Looked up again, since the callback may have changed the entries.
        entry = std::find(items.begin(), items.end(), deleted);
      } else {
        Log::e() << "Item deleted but there's no callback";
      }
      if (entry != items.end()) items.erase(entry);
    }
    // i is not advanced: the next collapsing row moves into slot i.
    content->removeChild(row);
    collapsingCells.erase(collapsingCells.begin() + static_cast<std::ptrdiff_t>(i));
    delete row;
  }
  // Runs on every frame with collapses pending, since rows shrank even if none finished.
  restack();
}

void ScrollingList::restack() {
  const auto& rows = content->children;
  for (size_t i = 1; i < rows.size(); ++i) rows[i]->y = rows[i - 1]->y + rows[i - 1]->height;
  if (!fixedContentHeight && !rows.empty()) content->height = rows.back()->y + rows.back()->height;
}

void ScrollingList::_draw() {
  // A hidden list draws nothing and leaves the scissor as it was.
  if (!visible) return;
  // Restores an enclosing mask afterwards instead of switching scissoring off.
  pushMask();

  Drawer drawer;
  drawer.fill();
  drawer.strokeWeight = 1;
  drawer.setColor(bgColor);
  // Content y is negative when scrolled, so -content->y is the view's top in content space, where
  // the drawer draws.
  drawer.drawRect(Rectf(0, -content->y, width, height));

  const int count = content->getNumChildren();
  int first = 0;
  while (first < count) {
    const Layer* row = content->children[static_cast<size_t>(first)];
    if (row->y + row->height + content->y >= 0) break;
    ++first;
  }
  int end = first;
  while (end < count) {
    const Layer* row = content->children[static_cast<size_t>(end)];
    // Stops at the first row that starts below the view; the first visible row is always taken.
    if (end > first && row->y + content->y > height) break;
    ++end;
  }
  for (int i = first; i < end; ++i) {
    if (ScrollingListItemView* row = rowAt(i)) row->draw(drawer);
  }

  g.setColor(1);
  if (!vbo) vbo = Vbo::create();
  g.pushMatrix();
  g.translate(x + content->x, y + content->y, 0);
  // The backgrounds of all visible rows go into one mesh and one draw call.
  drawer.commit(vbo, false, false);
  vbo->draw(g, Vbo::UNSET, 1);
  for (int i = first; i < end && i < content->getNumChildren(); ++i) {
    if (ScrollingListItemView* row = rowAt(i)) row->_draw();
  }
  g.popMatrix();

  // Drawn while this list's mask is still on.
  if (showScrollbar) drawScrollbar();
  mask.stopMask();
}
