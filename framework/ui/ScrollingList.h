#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/Rectf.h"
#include "framework/ui/Scroller.h"
#include "framework/ui/ScrollingListItem.h"
#include "framework/ui/ScrollingListItemView.h"

class Vbo;

// A Scroller whose content is a vertical stack of row views, one per entry,
// made by a replaceable factory. It follows one touch at a time: a tap
// selects the row under the finger and reports it at release, a path longer
// than 10 pixels scrolls and cancels the tap, a press held still for half a
// second goes to the row as a long press. Rows asked to collapse shrink over
// a few frames and are deleted with their entry. Only the rows in view are
// drawn, their backgrounds batched into one mesh per frame. Main thread only.
//
// The callbacks may destroy the list; it touches nothing of itself after
// one returns in that case.
class ScrollingList : public Scroller {
 public:
  ScrollingList(Graphics& g, float itemHeight);
  ~ScrollingList() override;

  void setItemHeight(float height);
  // Copies the entries, rebuilds the rows and clears the selection.
  void setItems(const std::vector<std::shared_ptr<ScrollingListItem>>& entries);
  // Null when nothing is selected.
  std::shared_ptr<ScrollingListItem> getSelectedItem();
  // Reports -1 only when a row was selected.
  void unselect();
  // Rebuilds every row view at the list's width.
  void updateItems();
  // The row shrinks from the next frame on and is then deleted with its entry.
  void collapseAndDeleteCell(ScrollingListItemView* cell);
  // Hands the long press to the row under the touch-down point.
  void touchHeld();

  // Rebuilds the rows at the current width.
  void doLayout() override;
  // Accepts every touch; follows only the first while it is down.
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;
  void update() override;
  void _draw() override;

  float itemHeight;
  glm::vec4 bgColor{0, 0, 0, 1};
  // The list takes ownership of the view returned.
  std::function<ScrollingListItemView*(std::shared_ptr<ScrollingListItem>)> getNewListItem;
  // Row index, or -1 for none.
  std::function<void(int)> onSelect;
  // A collapsed row's entry is about to be removed.
  std::function<void(std::shared_ptr<ScrollingListItem>)> onDelete;
  int selectedIndex = -1;
  int touchId = -1;
  // The tracked touch is still a tap.
  bool pressed = false;
  // Parent space.
  glm::vec2 touchStart{0, 0};
  // Bounding box of the tracked touch's path, parent space.
  Rectf touchExtent;
  // Graphics frame time at touch-down, seconds.
  float touchDownTime = -1;
  bool held = false;
  std::shared_ptr<Vbo> vbo;
  // Not owned: the content layer owns the rows.
  std::vector<ScrollingListItemView*> collapsingCells;
  std::vector<std::shared_ptr<ScrollingListItem>> items;

 private:
  // Null for an index outside the rows or a child that is not a row.
  ScrollingListItemView* rowAt(int index);
  int indexOf(const ScrollingListItemView* row) const;
  void select(ScrollingListItemView* row);
  // Calls the callback through a copy, so that it may replace or destroy
  // the list; false when the list is gone afterwards.
  bool report(int index);
  void restack();

  // Expires when the list is destroyed: callbacks can check it.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  // Counts row rebuilds, so that a collapse can tell its rows were replaced.
  unsigned rebuilds_ = 0;
};
