/*
 * Checks that Button::sendActions runs only the targets whose registered event mask includes the
 * event sent, with masks joined by bitwise or.
 */
#include "platform/app/Button.h"

#include <gtest/gtest.h>

TEST(Button, ActionsRunForTheirEventsOnly) {
  Button button;
  int downs = 0, ups = 0;
  button.addTarget([&](Button&) { ++downs; }, Button::TouchDown);
  button.addTarget([&](Button&) { ++ups; }, Button::TouchUpInside | Button::TouchUpOutside);
  button.sendActions(Button::TouchDown);
  button.sendActions(Button::TouchUpOutside);
  // ValueChanged matches neither registration, so neither counter moves.
  button.sendActions(Button::ValueChanged);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}
