// The plug-in's editor window in its host's window: its size and where the
// keys go.

#include <gtest/gtest.h>

#include <string>

#include "EditorUiTest.h"
#include "framework/graphics/Graphics.h"
#include "support/GLContext.h"

namespace {

using testsupport::kBehindPanels;
using testsupport::Rgba;

constexpr int kWindowTolerance = 3;

class Lv2UiWindowTest : public testsupport::EditorUiTest {};

struct ParentSize {
  int width;
  int height;
};

// Host windows larger than the editor's preferred 1024 by 256, in either
// direction: after the first idle the editor's window and its surface are
// the host's window's size, and the first frame fills it to the corner.
TEST_F(Lv2UiWindowTest, FillsAHostWindowThatStartedLargerFromTheFirstIdle) {
  for (const ParentSize parent : {ParentSize{1100, 700}, ParentSize{1300, 300}, ParentSize{1040, 900}}) {
    SCOPED_TRACE(std::to_string(parent.width) + "x" + std::to_string(parent.height));
    Lv2EditorUI& ui = open(makeHostWindow(parent.width, parent.height));
    {
      testsupport::LogCapture quiet;
      ui.idle();
    }
    int width = 0, height = 0;
    windowSize(ui.window(), width, height);
    EXPECT_EQ(width, parent.width);
    EXPECT_EQ(height, parent.height);
    EXPECT_EQ(ui.width(), parent.width);
    EXPECT_EQ(ui.height(), parent.height);
    drawFrames(ui, 1);
    EXPECT_EQ(ui.controller().getEditor()->g.width, parent.width);
    EXPECT_EQ(ui.controller().getEditor()->g.height, parent.height);
    const testsupport::WindowImage image = capture(ui.window());
    ASSERT_EQ(image.width, parent.width);
    EXPECT_LE(channelDistance(image.at(parent.width - 3, parent.height - 3), kBehindPanels), kWindowTolerance)
        << "the bottom right corner is not the editor's";
    testsupport::LogCapture quiet;
    uis.clear();
  }
}

// A host that sizes the editor's window itself (as toolkits embedding a
// foreign window do from a stale allocation) does not squeeze it: the next
// idle gives it the host's window's size again.
TEST_F(Lv2UiWindowTest, TakesTheHostWindowsSizeBackWhenSqueezed) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 1);
  resizeWindow(ui.window(), 200, 200);
  int width = 0, height = 0;
  ASSERT_TRUE(idleUntil([&] { return ui.idle(); }, [&] {
    windowSize(ui.window(), width, height);
    return width == 1100 && height == 700 && ui.width() == 1100;
  })) << width << "x" << height;
  drawFrames(ui, 2);
  EXPECT_EQ(ui.controller().getEditor()->g.width, 1100);
  EXPECT_EQ(ui.controller().getEditor()->g.height, 700);
}

TEST_F(Lv2UiWindowTest, TellsTheHostItsBaseAndMinimumSize) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 1);
  long flags = 0;
  int minWidth = 0, minHeight = 0, baseWidth = 0, baseHeight = 0;
  ASSERT_TRUE(sizeHints(ui.window(), flags, minWidth, minHeight, baseWidth, baseHeight));
  EXPECT_TRUE(flags & (1L << 4)) << "no minimum size";
  EXPECT_TRUE(flags & (1L << 8)) << "no base size";
  const auto [w, h] = ui.controller().getEditor()->getPreferredSize();
  EXPECT_EQ(baseWidth, w);
  EXPECT_EQ(baseHeight, h);
  EXPECT_EQ(minWidth, Lv2EditorUI::kMinimumWidth);
  EXPECT_EQ(minHeight, Lv2EditorUI::kMinimumHeight);
}

// With no dialog up the editor uses no key: a key in its window reaches
// the host's window (the host's shortcuts work over the editor).
TEST_F(Lv2UiWindowTest, KeysItDoesNotUseGoOnToTheHost) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 2);
  constexpr long kKeyPress = 1L << 0;
  EXPECT_EQ(selectedEvents(ui.window()) & kKeyPress, 0) << std::hex << selectedEvents(ui.window());
  watchKeys(host);
  key(ui.window(), "s", true);
  drawFrames(ui, 1);
  EXPECT_EQ(keyPressesAt(host), 1);
}

}  // namespace
