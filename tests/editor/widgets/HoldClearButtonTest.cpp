/*
 * Tests drive a HoldClearButton, a two-cell small-font grid. A press on CLEAR that lifts on the
 * button calls onClear. HOLD latches: it calls onHold(true) as the finger goes down, and
 * onHold(false) when a later press lifts. selected shows hold as 1, while a finger pressing CLEAR
 * moves the highlight to 0 and sliding off hides it. Only a touch id that went down on the button
 * affects it, and callbacks left unset are skipped.
 */
#include "editor/widgets/HoldClearButton.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "editor/widgets/WidgetTest.h"

namespace {

using List = std::vector<std::string>;

// One finger's path over the button: down, at most one move, up (parent
// space).
struct Gesture {
  // Without a move the finger goes straight from down to up.
  Gesture(glm::vec2 down, glm::vec2 up) : down(down), up(up) {}
  Gesture(glm::vec2 down, glm::vec2 move, glm::vec2 up)
      : down(down), up(up), moved(true), move(move) {}
  glm::vec2 down, up;
  bool moved = false;
  glm::vec2 move{0, 0};
};

}  // namespace

class HoldClearButtonTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // One row: CLEAR at x 0..100, HOLD at 100..200.
    button.rows = 1;
    button.columns = 2;
    button.set(0, 0, 200, 50);
    button.onHold = [this](bool on) { events.push_back(on ? "hold on" : "hold off"); };
    button.onClear = [this] { events.push_back("clear"); };
  }

  // Clears the list first, so the result holds only what this one gesture reported.
  List run(const Gesture& gesture, int id = 0) {
    events.clear();
    button.touchDown(gesture.down.x, gesture.down.y, id);
    if (gesture.moved) button.touchMoved(gesture.move.x, gesture.move.y, id);
    button.touchUp(gesture.up.x, gesture.up.y, id);
    return events;
  }

  HoldClearButton button{global, g};
  List events;
};

// The centres of the two 100 x 50 cells set up in SetUp.
const glm::vec2 kClear(50, 25), kHold(150, 25);

TEST_F(HoldClearButtonTest, IsASmallFontGridOfClearAndHoldWithNothingSelected) {
  HoldClearButton fresh(global, g);
  EXPECT_EQ(fresh.options, (List{"CLEAR", "HOLD"}));
  EXPECT_TRUE(fresh.useSmallFont);
  EXPECT_EQ(fresh.selected, -1);
  EXPECT_TRUE(fresh.interactive);
  fresh.draw();  // two captions for a grid of eight cells until the owner sets it
}

// The release right after switching on reports nothing and keeps the highlight. Only the next
// press's release reports hold off and sets -1.
TEST_F(HoldClearButtonTest, HoldSwitchesOnAtTouchDownAndOffWhenALaterPressLifts) {
  events.clear();
  EXPECT_TRUE(button.touchDown(kHold.x, kHold.y, 0));
  EXPECT_EQ(events, (List{"hold on"}));
  EXPECT_EQ(button.selected, 1);
  EXPECT_TRUE(button.turnedOn);
  button.touchUp(kHold.x, kHold.y, 0);
  EXPECT_EQ(events, (List{"hold on"}));
  EXPECT_EQ(button.selected, 1);
  EXPECT_EQ(run(Gesture{kHold, kHold}), (List{"hold off"}));
  EXPECT_EQ(button.selected, -1);
}

TEST_F(HoldClearButtonTest, GesturesOverBothCells) {
  struct Case {
    const char* name;
    bool holdOn;
    Gesture gesture;
    List events;
    int selected;  // after the release
  };
  // (0, 50) is CLEAR's bottom-left corner and still counts as on it. A HOLD press released outside
  // keeps what its touch down did: hold switched on if it was off, left alone if it was on.
  const Case cases[] = {
      {"clear pressed and released on clear", false, Gesture{kClear, kClear}, {"clear"}, -1},
      {"clear released on its far edge", false, Gesture{kClear, {0, 50}}, {"clear"}, -1},
      {"hold on, clear slides off the left", true, Gesture{kClear, {-10, 25}, {-10, 25}}, {}, -1},
      {"hold on, clear slides past hold", true, Gesture{kClear, {250, 25}, {250, 25}}, {}, 1},
      {"clear slides onto hold", true, Gesture{kClear, kHold, kHold}, {"hold off"}, -1},
      {"clear slides onto hold, hold off", false, Gesture{kClear, kHold, kHold}, {"hold off"}, -1},
      {"hold pressed, released outside", false, Gesture{kHold, {150, 90}, {150, 90}}, {"hold on"}, 1},
      {"hold on, pressed, released outside", true, Gesture{kHold, {150, 90}, {150, 90}}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets the hold state through selected alone, so no case depends on the one before.
    button.selected = c.holdOn ? 1 : -1;
    // The log is captured per gesture: a line mentioning clear must appear exactly when onClear
    // fired.
    testsupport::LogCapture log;
    EXPECT_EQ(run(c.gesture), c.events);
    EXPECT_EQ(button.selected, c.selected);
    const bool cleared = !c.events.empty() && c.events[0] == "clear";
    EXPECT_EQ(log.text().find("clear") != std::string::npos, cleared);
  }
}

TEST_F(HoldClearButtonTest, PressingClearHidesTheHoldHighlightWhileTheFingerIsOnIt) {
  button.selected = 1;
  button.touchDown(kClear.x, kClear.y, 0);
  EXPECT_EQ(button.selected, 0);
  // (-1, 25) is just left of the button, so the highlight vanishes while the finger is off it.
  button.touchMoved(-1, 25, 0);
  EXPECT_EQ(button.selected, -1);
}

TEST_F(HoldClearButtonTest, OnlyTheTouchThatWentDownCounts) {
  button.selected = 1;  // hold on
  // A finger that went down elsewhere slides over and lifts on the button.
  events.clear();
  // Id 7 never went down on the button, so its moves and lifts are ignored wherever they land.
  button.touchMoved(kClear.x, kClear.y, 7);
  button.touchUp(kHold.x, kHold.y, 7);
  button.touchUp(kClear.x, kClear.y, 7);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(button.selected, 1);
  // A touch down outside is refused and leaves the state alone.
  EXPECT_FALSE(button.touchDown(300, 25, 2));
  button.touchUp(kHold.x, kHold.y, 2);
  EXPECT_TRUE(events.empty());
  // A fresh id that goes down and lifts on HOLD counts as usual and switches the still latched
  // hold off.
  EXPECT_EQ(run(Gesture{kHold, kHold}, 3), (List{"hold off"}));
}

TEST_F(HoldClearButtonTest, CallbacksThatAreNotSetAreSkippedAndBadPointsIgnored) {
  button.onHold = nullptr;
  button.onClear = nullptr;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Not-a-number move and release points are ignored, so the hold switched on at touch down stays
  // selected, with onHold unset.
  run(Gesture{kHold, {nan, nan}, {nan, 25}});
  EXPECT_EQ(button.selected, 1);
  testsupport::LogCapture log;
  // A press and release on CLEAR with onClear unset still clears the highlight to -1.
  run(Gesture{kClear, kClear});
  EXPECT_EQ(button.selected, -1);
}
