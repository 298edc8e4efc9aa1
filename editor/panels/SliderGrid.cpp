/*
 * Adds a slot mark to the grid's own drawer only while a reorder is in progress; otherwise nothing
 * is added.
 */
#include "editor/panels/SliderGrid.h"

#include "editor/Global.h"

SliderGrid::SliderGrid(Global& look, Graphics& graphics) : ReorderableGrid(graphics), global(look) {
  drawer.strokeWeight = 1;
  drawer.fill();
}

void SliderGrid::drawSlotPosition(const Rectf& slot) {
  if (!reordering) return;
  drawer.setColor(0, 0, 0, 0.25f);
  drawer.fill();
  drawer.drawRoundedRect(slot, global.cornerRadius * 1.5f);
}
