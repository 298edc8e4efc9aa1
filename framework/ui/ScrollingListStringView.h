#pragma once

#include "framework/ui/ScrollingListItemView.h"

// The default row of a ScrollingList: the entry's text in the default font,
// 20 points in from the left and vertically centred, over a plain background
// with a divider line under it.
class ScrollingListStringView : public ScrollingListItemView {
 public:
  ScrollingListStringView(Graphics& g, std::shared_ptr<ScrollingListItem> item);

  void draw() override;
  // The background starts 2 pixels below the row's top, where the previous
  // row's 2-pixel divider lies.
  void draw(Drawer& drawer) override;
};
