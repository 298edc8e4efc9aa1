#include "framework/ui/ReorderableGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"
#include "support/GLTest.h"
#include "support/StreamCapture.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::LogCapture;

namespace {

// Records the order in which the grid asks its items to draw.
class RecordingItem : public ReorderableItem {
 public:
  RecordingItem(Graphics& g, int id, std::vector<int>* log) : ReorderableItem(g, id), log_(log) {}
  void drawInGrid(Graphics&, bool) override { log_->push_back(id); }

 private:
  std::vector<int>* log_;
};

void expectRect(const Rectf& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.width, w, 1e-3);
  EXPECT_NEAR(r.height, h, 1e-3);
}

// A grid of n items; with the defaults four slots 95 wide in one row at
// x = 0, 115, 230 and 345 (padding 20), 100 high.
class GridFixture : public ::testing::Test {
 protected:
  void build(int n, int columns, float w, float h) {
    grid = new ReorderableGrid(g);
    root.addChild(grid);
    grid->set(0, 0, w, h);
    for (int i = 0; i < n; ++i) grid->addItem(new RecordingItem(g, i, &drawLog));
    grid->doLayout(columns);
    grid->onReorder = [this](const std::vector<int>& order) { reports.push_back(order); };
  }
  void SetUp() override { build(4, 4, 440, 100); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) root._update();
  }
  ReorderableItem* item(int id) { return grid->items[static_cast<size_t>(id)]; }

  Graphics g;
  RootLayer root{g};
  ReorderableGrid* grid = nullptr;
  std::vector<std::vector<int>> reports;
  std::vector<int> drawLog;
};

}  // namespace

TEST(ReorderableGrid, NewGridFillsTheSurfaceAndNewItemsSitInTheirOwnSlot) {
  Graphics g;
  g.width = 320;
  g.height = 240;
  ReorderableGrid grid(g);
  EXPECT_EQ(grid.name, "reorderable grid");
  EXPECT_TRUE(grid.interactive);
  expectRect(grid, 0, 0, 320, 240);
  EXPECT_EQ(grid.padding, 20);
  EXPECT_FALSE(grid.isReordering());
  // Empty grid: no slots, no order.
  grid.doLayout(3);
  EXPECT_TRUE(grid.slots.empty());
  EXPECT_TRUE(grid.getSlots().empty());

  auto* item = new ReorderableItem(g, 3);
  EXPECT_EQ(item->name, "");
  EXPECT_EQ(item->id, 3);
  EXPECT_EQ(item->slot, 3);
  EXPECT_EQ(item->touchId, -1);
  EXPECT_FALSE(item->dragging);
  expectRect(item->target, 0, 0, 0, 0);
  delete item;
}

TEST_F(GridFixture, LayoutFillsRowsLeftToRight) {
  struct Case {
    int items, columns;
    float w, h;
    int slot;
    float x, y, cellW, cellH;
  };
  // (440 - 3 x 20) / 4 = 95 by (220 - 20) / 2 = 100; 5 items in 2 columns
  // make 3 rows of (300 - 40) / 3 high, the last holding one slot at the left.
  const Case cases[] = {
      {8, 4, 440, 220, 5, 115, 120, 95, 100},
      {8, 4, 440, 220, 0, 0, 0, 95, 100},
      {5, 2, 200, 300, 4, 0, 2 * (260.0f / 3 + 20), 90, 260.0f / 3},
      {3, 1, 50, 100, 2, 0, 2 * (60.0f / 3 + 20), 50, 60.0f / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.columns) + " columns");
    root.clear();
    build(c.items, c.columns, c.w, c.h);
    ASSERT_EQ(grid->slots.size(), static_cast<size_t>(c.items));
    expectRect(grid->slots[static_cast<size_t>(c.slot)], c.x, c.y, c.cellW, c.cellH);
    expectRect(*item(c.slot), c.x, c.y, c.cellW, c.cellH);
    expectRect(item(c.slot)->target, c.x, c.y, c.cellW, c.cellH);
  }
}

TEST_F(GridFixture, SetOrderMovesItemsAtOnceAndRefusesBadLists) {
  {
    LogCapture log;
    grid->setOrder({});
    EXPECT_EQ(log.text(), "");
  }
  grid->setOrder({2, 0, 3, 1});
  EXPECT_EQ(grid->getSlots(), (std::vector<int>{2, 0, 3, 1}));
  expectRect(*item(2), 0, 0, 95, 100);  // jumped, no easing
  expectRect(*item(1), 345, 0, 95, 100);
  expectRect(item(1)->target, 345, 0, 95, 100);
  // Ids that name no item change nothing.
  grid->setOrder({0, 1, 7, 2});
  grid->setOrder({-1});
  EXPECT_EQ(grid->getSlots(), (std::vector<int>{2, 0, 3, 1}));
  // Before a layout that made enough slots.
  {
    LogCapture log;
    grid->setOrder({0, 1, 2, 3, 4});
    EXPECT_EQ(log.text(), "[debug] Error! trying to set positions before laying out!\n");
  }
  EXPECT_EQ(grid->getSlots(), (std::vector<int>{2, 0, 3, 1}));
  // A new layout keeps the order and jumps too.
  grid->set(0, 0, 880, 100);
  grid->doLayout(4);
  expectRect(*item(1), 3 * (205 + 20), 0, 205, 100);  // (880 - 60) / 4 wide
}

TEST_F(GridFixture, TouchesAreRefusedUnlessReorderingAndOverAnItem) {
  EXPECT_FALSE(grid->touchDown(10, 10, 0));
  EXPECT_FALSE(item(0)->dragging);
  grid->setReordering(true);
  for (ReorderableItem* i : grid->items) EXPECT_FALSE(i->interactive);
  EXPECT_FALSE(grid->touchDown(105, 50, 0));  // in the padding
  EXPECT_TRUE(grid->touchDown(115, 100, 1));  // corner of slot 1 counts
  EXPECT_TRUE(item(1)->dragging);
  EXPECT_EQ(item(1)->touchId, 1);
  grid->setReordering(false);
  for (ReorderableItem* i : grid->items) EXPECT_TRUE(i->interactive);
}

TEST_F(GridFixture, DraggingReportsOncePerNewSlotAndOthersSlideAside) {
  // The grid is placed inside the root, so the walks convert the points.
  grid->x = 50;
  grid->y = 40;
  grid->setReordering(true);
  ASSERT_TRUE(root._touchDown(60, 50, 0));  // A at local (10, 10)
  // Across slot 1 into slot 2 in one move: one report, B C A D.
  root._touchMoved(290, 50, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<int>{1, 2, 0, 3}));
  expectRect(*item(0), 230, 0, 95, 100);  // follows the finger
  expectRect(item(0)->target, 0, 0, 95, 100);  // held: target kept
  // B and C slide towards their new slots rather than jumping.
  frames(1);
  EXPECT_NEAR(item(1)->x, 0.8 * 115 + 0.2 * 0, 1e-3);
  EXPECT_NEAR(item(2)->x, 0.8 * 230 + 0.2 * 115, 1e-3);
  EXPECT_NEAR(item(0)->x, 230, 1e-6);  // held items do not ease
  // Still over its new slot: nothing more.
  root._touchMoved(300, 55, 0);
  EXPECT_EQ(reports.size(), 1u);
  // Drop 10 right of and 5 below the slot: no report, then it eases in,
  // the gap shrinking to 0.8^n of itself per frame.
  root._touchUp(300, 55, 0);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_FALSE(item(0)->dragging);
  expectRect(item(0)->target, 230, 0, 95, 100);
  frames(13);
  EXPECT_NEAR(item(0)->x - 230, 10 * std::pow(0.8, 13), 1e-3);
  EXPECT_GE(item(0)->x - 230, 0.5f);
  // Easing counts as moving, so the view keeps drawing until it has stopped.
  EXPECT_TRUE(item(0)->isAnimating());
  EXPECT_TRUE(root.anyAnimating());
  frames(1);
  EXPECT_LT(item(0)->x - 230, 0.5f);
  EXPECT_LT(item(0)->y, 0.5f);
  EXPECT_FALSE(item(0)->isAnimating());
  const float rest = item(0)->x;
  frames(5);
  EXPECT_EQ(item(0)->x, rest);  // stopped, not snapped
  EXPECT_GT(rest, 230);
  EXPECT_EQ(grid->getSlots(), (std::vector<int>{1, 2, 0, 3}));

  // D (now in slot 3) over slot 0: D B C A.
  ASSERT_TRUE(root._touchDown(50 + 350, 50, 1));
  root._touchMoved(55, 45, 1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], (std::vector<int>{3, 1, 2, 0}));
}

TEST_F(GridFixture, DraggingTheLastItemToTheFront) {
  grid->setReordering(true);
  ASSERT_TRUE(grid->touchDown(400, 50, 0));
  grid->touchMoved(20, 50, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<int>{3, 0, 1, 2}));
}

TEST_F(GridFixture, ItemsAreDrawnRestingFirstThenHeld) {
  grid->setReordering(true);
  ASSERT_TRUE(grid->touchDown(130, 10, 0));  // B held
  drawLog.clear();
  grid->draw();  // no GL context: only the hooks' order matters here
  EXPECT_EQ(drawLog, (std::vector<int>{0, 2, 3, 1}));
}

// Switching reordering off while a finger holds an item used to leave the
// item marked as dragged for good: frozen where the finger left it.
TEST_F(GridFixture, SwitchingReorderingOffMidDragDropsTheItem) {
  grid->setReordering(true);
  ASSERT_TRUE(grid->touchDown(10, 10, 0));
  grid->touchMoved(60, 30, 0);  // still over its own slot
  EXPECT_NEAR(item(0)->x, 50, 1e-6);
  grid->setReordering(false);
  EXPECT_FALSE(item(0)->dragging);
  frames(30);
  EXPECT_LT(std::abs(item(0)->x), 0.5f);
  EXPECT_LT(std::abs(item(0)->y), 0.5f);
  // The rest of that touch does nothing, even with reordering back on.
  grid->setReordering(true);
  grid->touchMoved(400, 50, 0);
  grid->touchUp(400, 50, 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(grid->getSlots(), (std::vector<int>{0, 1, 2, 3}));
}

// A touch id that went down again while an item still held it made two items
// follow one finger; dropped onto one slot they left an order entry at -1,
// used as an item index.
TEST_F(GridFixture, AReusedTouchIdReleasesTheItemItHeld) {
  grid->setReordering(true);
  ASSERT_TRUE(grid->touchDown(10, 10, 0));   // A
  ASSERT_TRUE(grid->touchDown(125, 10, 0));  // B, same id, A's release never came
  EXPECT_FALSE(item(0)->dragging);
  EXPECT_TRUE(item(1)->dragging);
  grid->touchMoved(360, 10, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<int>{0, 2, 3, 1}));
  EXPECT_NEAR(item(0)->x, 0, 1e-6);  // A stays in its slot
}

// Items added after the last layout have no slot yet; a drag then moves the
// item but reorders nothing until the owner lays the grid out again.
TEST_F(GridFixture, DragBeforeTheNewItemsAreLaidOut) {
  grid->addItem(new ReorderableItem(g, 4));
  grid->setReordering(true);
  ASSERT_TRUE(grid->touchDown(10, 10, 0));
  grid->touchMoved(360, 10, 0);
  grid->touchUp(360, 10, 0);
  EXPECT_TRUE(reports.empty());
  frames(40);
  EXPECT_LT(std::abs(item(0)->x), 0.5f);
}

class ReorderableGridDrawing : public GLTest {};

TEST_F(ReorderableGridDrawing, SlotMarksShowOnlyWhileReordering) {
  resize(440, 100);
  g.clear(1);
  ReorderableGrid grid(g);
  for (int i = 0; i < 4; ++i) grid.addItem(new ReorderableItem(g, i));
  grid.doLayout(4);
  for (ReorderableItem* item : grid.items) item->color.a = 0;  // keep the slots bare
  grid._draw();
  auto& idle = pixels();
  EXPECT_LE(channelDistance(idle.at(47, 50), {255, 255, 255, 255}), 1);
  g.clear(1);
  g.setBlending(false);
  grid.setReordering(true);
  grid._draw();
  auto& marked = pixels("reorderable-grid-slots");
  // Black at alpha 0.1 over white: 0.9 x 255 in every slot, white between.
  // (The blend applies to alpha too: 0.1 x 0.1 + 0.9 x 1 = 0.91.)
  for (int cx : {47, 162, 277, 392}) EXPECT_LE(channelDistance(marked.at(cx, 50), {230, 230, 230, 232}), 2);
  EXPECT_LE(channelDistance(marked.at(105, 50), {255, 255, 255, 255}), 1);
  // Radius 30: the very corner of a slot is outside the rounded mark.
  EXPECT_LE(channelDistance(marked.at(1, 1), {255, 255, 255, 255}), 1);
  EXPECT_FALSE(g.blendingEnabled);  // the grid's blending scope ended
}
