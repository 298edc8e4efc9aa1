#pragma once

#include <functional>
#include <vector>

#include "framework/graphics/Rectf.h"
#include "framework/ui/Layer.h"
#include "framework/ui/ReorderableItem.h"

// A grid of equal slots holding ReorderableItems. While reordering is on the
// grid takes the touches: a finger picks an item up, drags it over the other
// slots (the rest slide aside) and drops it; every change of order is reported
// through onReorder as the item ids in slot order. Main thread only.
//
// Items are added with ids 0, 1, 2, ... in addItem order; ids index `items`.
class ReorderableGrid : public Layer {
 public:
  // Named "reorderable grid", interactive, sized to the Graphics surface.
  explicit ReorderableGrid(Graphics& g);

  // Appends the item and adopts it as a child (the grid deletes it).
  void addItem(ReorderableItem* item);
  // Builds one slot per item, `columns` (at least 1) to a row, and moves
  // every item into its slot at once. Not the virtual doLayout of Layer,
  // which stays callable beside it.
  void doLayout(int columns);
  using Layer::doLayout;
  // Entry i is the id of the item that goes into slot i; those items jump
  // there. Ignored (with a debug line) before a layout that made enough
  // slots, and ignored when an entry is not an item id.
  void setOrder(const std::vector<int>& order);
  bool isReordering() const { return reordering; }
  // Items take their own touches only while reordering is off. Switching it
  // off drops any item still held, which then eases into its slot.
  void setReordering(bool on);
  // The id in each slot, in slot order.
  std::vector<int> getSlots() const;

  void draw() override;
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;
  // The mark of one slot while reordering; subclasses draw their own.
  virtual void drawSlotPosition(const Rectf& slot);

  std::vector<Rectf> slots;
  std::vector<ReorderableItem*> items;
  std::function<void(const std::vector<int>&)> onReorder;
  int padding = 20;
  bool reordering = false;

 private:
  void drop(ReorderableItem* item);
};
