#pragma once

#include "framework/graphics/Drawer.h"
#include "framework/ui/ReorderableGrid.h"

class Global;

// The grid of the effect slider section. While reordering, its slot marks
// (black at alpha 0.25, radius 1.5 x cornerRadius) are collected into
// `drawer`; the section draws them under the sliders at its next draw.
class SliderGrid : public ReorderableGrid {
 public:
  SliderGrid(Global& global, Graphics& g);

  void drawSlotPosition(const Rectf& slot) override;

  Global& global;
  Drawer drawer;
};
