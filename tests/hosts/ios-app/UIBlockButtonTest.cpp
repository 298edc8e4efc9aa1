/*
 * Checks that UIBlockButton runs the block registered for an event only when that event is sent,
 * and that registering again replaces the earlier block.
 */
#include "hosts/ios-app/UIBlockButton.h"

#include <gtest/gtest.h>

TEST(UIBlockButton, RunsTheLatestBlockOncePerEvent) {
  UIBlockButton button;
  std::vector<int> runs;
  button.handleControlEvent(Button::TouchUpInside, [&] { runs.push_back(1); });
  // Runs nothing: no block is registered for TouchDown.
  button.sendActions(Button::TouchDown);
  button.sendActions(Button::TouchUpInside);
  button.handleControlEvent(Button::TouchUpInside, [&] { runs.push_back(2); });  // replaces the block
  button.sendActions(Button::TouchUpInside);
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));
}
