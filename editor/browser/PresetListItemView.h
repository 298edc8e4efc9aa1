#pragma once

#include <memory>
#include <string>

#include "framework/ui/ScrollingListItemView.h"

class Global;

// One row of the preset browser: the preset's name in Global::font, left
// aligned 20 points in and vertically centred, over the list's plain row
// background and divider. Main thread only.
class PresetListItemView : public ScrollingListItemView {
 public:
  PresetListItemView(Graphics& g, std::shared_ptr<ScrollingListItem> item, Global& global);

  // In the current colour, which the list sets.
  void draw() override;
  // The background starts 2 pixels below the row's top, where the previous
  // row's 2-pixel divider lies.
  void draw(Drawer& drawer) override;

  Global& global;

 private:
  std::string fitted;      // the name as drawn
  std::string fittedFrom;  // the name it was fitted from
  float fittedWidth = -1;  // and the room it was fitted to
};
