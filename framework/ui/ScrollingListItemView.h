#pragma once

#include <functional>
#include <memory>

#include <glm/vec4.hpp>

#include "framework/ui/Layer.h"
#include "framework/ui/ScrollingListItem.h"

class Drawer;
class ScrollingList;

// The view of one row of a ScrollingList. The list batches every visible
// row's background and divider into one mesh (draw(Drawer&)), then draws each
// row through the layer tree on top (draw() and children). Main thread only.
class ScrollingListItemView : public Layer {
 public:
  ScrollingListItemView(Graphics& g, std::shared_ptr<ScrollingListItem> item);
  ~ScrollingListItemView() override;

  // A row never paints the plain layer rectangle.
  void draw() override;
  // When true the row is getCustomHeight() pixels high instead of the list's
  // item height.
  virtual bool hasCustomHeight();
  virtual int getCustomHeight();
  // Adds the row's background and divider, in content coordinates.
  virtual void draw(Drawer& drawer);
  // Long press at (x, y) in content coordinates.
  virtual void touchHeld(ScrollingList* list, int touchId, float x, float y);

  glm::vec4 selectedColor{0.4f, 0.4f, 0.4f, 1};
  glm::vec4 normalColor{0.1f, 0.1f, 0.1f, 1};
  glm::vec4 dividerColor{0.5f, 0.5f, 0.5f, 1};
  bool drawDivider = true;
  bool drawBackground = true;
  // Written by the list.
  bool selected = false;
  std::shared_ptr<ScrollingListItem> item;
  // Bound by the list: make this row the selected one, or collapse it and
  // delete its entry. Hooks for rows with controls of their own.
  std::function<void()> requestSelect;
  std::function<void()> requestDelete;
};
