#pragma once

#include <glm/vec2.hpp>

#include "framework/graphics/Rectf.h"
#include "framework/ui/Layer.h"

// One item of a ReorderableGrid. It remembers the slot it occupies and the
// rectangle it should stand in (grid space), and eases towards that rectangle
// every frame unless a finger holds it. Main thread only.
class ReorderableItem : public Layer {
 public:
  // `id` is also the item's index in the grid's item list.
  ReorderableItem(Graphics& g, int id);

  // Moves a fifth of the way to `target` per frame (60 frames a second) until
  // both x and y are within half a pixel; a held item stays put. Subclasses
  // that override update call this first.
  void update() override;
  // Still easing towards `target` (a held item moves only with its finger).
  // Subclasses that override isAnimating include this.
  bool isAnimating() const override;
  // Drawing hook called by the grid while it draws, with its reordering flag.
  virtual void drawInGrid(Graphics& graphics, bool reordering);

  int slot;
  int id;
  Rectf target;
  bool dragging = false;
  int touchId = -1;
  // Touch-down point in the grid's space when the item was picked up.
  glm::vec2 touchStart{0, 0};
};
