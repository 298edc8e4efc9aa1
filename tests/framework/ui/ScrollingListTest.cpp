#include "framework/ui/ScrollingList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/RootLayer.h"
#include "framework/ui/ScrollingListStringView.h"
#include "support/GLTest.h"
#include "support/StreamCapture.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::LogCapture;
using testsupport::Rgba;

namespace {

using Entries = std::vector<std::shared_ptr<ScrollingListItem>>;

Entries makeEntries(int n, const std::string& prefix = "row ") {
  Entries entries;
  for (int i = 0; i < n; ++i) entries.push_back(std::make_shared<ScrollingListItem>(prefix + std::to_string(i)));
  return entries;
}

struct Hold {
  ScrollingList* list;
  int touchId;
  float x, y;
};

// A string row that records long presses and may ask for a custom height.
class TestRow : public ScrollingListStringView {
 public:
  TestRow(Graphics& g, std::shared_ptr<ScrollingListItem> item, std::vector<Hold>* holds, int customHeight)
      : ScrollingListStringView(g, std::move(item)), holds_(holds), customHeight_(customHeight) {}
  bool hasCustomHeight() override { return customHeight_ > 0; }
  int getCustomHeight() override { return customHeight_; }
  void touchHeld(ScrollingList* list, int touchId, float x, float y) override {
    holds_->push_back({list, touchId, x, y});
  }

 private:
  std::vector<Hold>* holds_;
  int customHeight_;
};

// A list 200 by 100 at (10, 20) inside a root, rows 30 high; entries whose
// text starts with "tall" get a custom height of 50.
class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    list = new ScrollingList(g, 30);
    root.addChild(list);
    list->set(10, 20, 200, 100);
    list->getNewListItem = [this](std::shared_ptr<ScrollingListItem> entry) -> ScrollingListItemView* {
      const int custom = entry->text.rfind("tall", 0) == 0 ? 50 : 0;
      return new TestRow(g, entry, &holds, custom);
    };
    list->onSelect = [this](int index) { selections.push_back(index); };
    list->onDelete = [this](std::shared_ptr<ScrollingListItem> entry) { deletions.push_back(entry); };
    entries = makeEntries(10);
    list->setItems(entries);
  }
  ScrollingListItemView* row(int i) { return dynamic_cast<ScrollingListItemView*>(list->content->getChild(i)); }
  // Touch at a point of the list, through the layer tree.
  bool down(float lx, float ly, int id = 0) { return root._touchDown(10 + lx, 20 + ly, id); }
  void move(float lx, float ly, int id = 0) { root._touchMoved(10 + lx, 20 + ly, id); }
  void up(float lx, float ly, int id = 0) { root._touchUp(10 + lx, 20 + ly, id); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) root._update();
  }

  Graphics g;
  RootLayer root{g};
  ScrollingList* list = nullptr;
  Entries entries;
  std::vector<int> selections;
  Entries deletions;
  std::vector<Hold> holds;
};

}  // namespace

TEST(ScrollingList, NewListIsEmptyAndMakesStringRows) {
  Graphics g;
  ScrollingList list(g, 44);
  EXPECT_EQ(list.itemHeight, 44);
  EXPECT_EQ(list.bgColor, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(list.selectedIndex, -1);
  EXPECT_EQ(list.touchId, -1);
  EXPECT_EQ(list.touchDownTime, -1);
  EXPECT_EQ(list.content->getNumChildren(), 0);
  EXPECT_EQ(list.getSelectedItem(), nullptr);
  list.setItems(makeEntries(2));
  ASSERT_EQ(list.content->getNumChildren(), 2);
  auto* row = dynamic_cast<ScrollingListStringView*>(list.content->getChild(1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->item->text, "row 1");
  EXPECT_TRUE(row->interactive);
  EXPECT_EQ(row->name, "");
  EXPECT_EQ(row->normalColor, glm::vec4(0.1f, 0.1f, 0.1f, 1));
  EXPECT_EQ(row->selectedColor, glm::vec4(0.4f, 0.4f, 0.4f, 1));
  EXPECT_EQ(row->dividerColor, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_TRUE(row->drawBackground && row->drawDivider);
  EXPECT_FALSE(row->selected);
}

TEST_F(ListFixture, RowsStackAtTheListWidthWithCustomHeights) {
  ASSERT_EQ(list->content->getNumChildren(), 10);
  EXPECT_EQ(list->content->height, 300);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(row(i)->y, 30 * i);
    EXPECT_EQ(row(i)->width, 200);
    EXPECT_EQ(row(i)->height, 30);
    EXPECT_EQ(row(i)->item, entries[static_cast<size_t>(i)]);
  }
  // A 50-high row in a list of 30-high rows pushes the next one 50 down.
  Entries mixed = makeEntries(3);
  mixed.insert(mixed.begin() + 1, std::make_shared<ScrollingListItem>("tall one"));
  list->setItems(mixed);
  EXPECT_EQ(row(1)->height, 50);
  EXPECT_EQ(row(2)->y, 80);
  EXPECT_EQ(row(3)->y, 110);
  EXPECT_EQ(list->content->height, 140);
  // Layout passes rebuild the rows at the new width; so does a new height.
  list->width = 300;
  list->setItemHeight(40);
  EXPECT_EQ(row(3)->y, 130);
  EXPECT_EQ(row(3)->width, 300);
  list->width = 250;
  list->layoutSelfAndChildren();
  EXPECT_EQ(row(0)->width, 250);
  EXPECT_EQ(list->vbo, nullptr);
}

TEST_F(ListFixture, TapSelectsFromTouchDownAndReportsAtRelease) {
  ASSERT_TRUE(down(5, 75));  // row 2 (60..90)
  EXPECT_TRUE(row(2)->selected);
  EXPECT_FALSE(row(1)->selected);
  EXPECT_EQ(list->selectedIndex, 2);
  EXPECT_TRUE(selections.empty());  // nothing reported yet
  move(12, 80);  // 7 by 5: still a tap
  up(12, 80);
  EXPECT_EQ(selections, (std::vector<int>{2}));
  EXPECT_EQ(list->getSelectedItem(), entries[2]);
  EXPECT_EQ(list->touchId, -1);

  // On a scrolled list the content offset is taken into account.
  list->content->y = -45;
  ASSERT_TRUE(down(5, 20));  // content y 65: row 2 again
  up(5, 20);
  EXPECT_EQ(selections.back(), 2);
}

TEST_F(ListFixture, TapBelowTheLastRowReportsMinusOne) {
  list->setItems(makeEntries(2));  // 60 high in a 100-high list
  selections.clear();
  ASSERT_TRUE(down(50, 80));
  up(50, 80);
  EXPECT_EQ(selections, (std::vector<int>{-1}));
}

TEST_F(ListFixture, DragCancelsTheTapAtOnce) {
  ASSERT_TRUE(down(5, 45));
  move(5, 55);  // 10 pixels: still a tap
  EXPECT_TRUE(selections.empty());
  EXPECT_TRUE(row(1)->selected);
  move(5, 56);  // 11
  EXPECT_EQ(selections, (std::vector<int>{-1}));
  EXPECT_FALSE(row(1)->selected);
  EXPECT_EQ(list->selectedIndex, -1);
  // Scrolled 10 with the finger, then 1 more damped by the 10-pixel pull
  // past the top: (1 - 10/100) x 0.5.
  EXPECT_NEAR(list->content->y, 10 + 0.45, 1e-4);
  move(5, 30);
  up(5, 30);
  EXPECT_EQ(selections, (std::vector<int>{-1}));  // nothing more
}

TEST_F(ListFixture, LongPressGoesToTheRowOnceInContentCoordinates) {
  list->content->y = -45;
  g.currFrameTime = 10;
  ASSERT_TRUE(down(30, 40));  // content (30, 85): row 2
  g.currFrameTime = 10.5;  // not more than half a second
  frames(1);
  EXPECT_TRUE(holds.empty());
  g.currFrameTime = 10.52;
  frames(3);
  ASSERT_EQ(holds.size(), 1u);
  EXPECT_EQ(holds[0].list, list);
  EXPECT_EQ(holds[0].touchId, 0);
  EXPECT_EQ(holds[0].x, 30);
  EXPECT_EQ(holds[0].y, 85);
  up(30, 40);
  EXPECT_EQ(selections, (std::vector<int>{2}));  // still a tap

  // A press that wandered more than 10 pixels is no long press.
  g.currFrameTime = 20;
  ASSERT_TRUE(down(30, 40));
  move(30, 52);
  g.currFrameTime = 21;
  frames(1);
  EXPECT_EQ(holds.size(), 1u);
  up(30, 52);
}

TEST_F(ListFixture, ASecondFingerIsAcceptedAndIgnored) {
  ASSERT_TRUE(down(5, 15, 0));
  ASSERT_TRUE(down(5, 75, 1));
  EXPECT_EQ(list->touchId, 0);
  EXPECT_EQ(list->selectedIndex, 0);
  move(5, 20, 1);  // would be a 55-pixel drag
  EXPECT_EQ(list->content->y, 0);
  up(5, 20, 1);
  EXPECT_TRUE(selections.empty());
  up(5, 15, 0);
  EXPECT_EQ(selections, (std::vector<int>{0}));
}

TEST_F(ListFixture, SetItemsReportsOnlyWhenARowWasSelected) {
  list->setItems(entries);
  EXPECT_TRUE(selections.empty());
  ASSERT_TRUE(down(5, 15));
  up(5, 15);
  selections.clear();
  list->setItems(makeEntries(3));
  EXPECT_EQ(selections, (std::vector<int>{-1}));
  EXPECT_EQ(list->getSelectedItem(), nullptr);
  list->unselect();
  EXPECT_EQ(selections.size(), 1u);
}

TEST_F(ListFixture, RequestSelectHighlightsOnlyThatRow) {
  row(4)->requestSelect();
  EXPECT_EQ(selections, (std::vector<int>{4}));
  EXPECT_TRUE(row(4)->selected);
  row(1)->requestSelect();
  EXPECT_FALSE(row(4)->selected);
  EXPECT_EQ(list->getSelectedItem(), entries[1]);
}

TEST_F(ListFixture, CollapsedRowShrinksThenGoesWithItsEntry) {
  row(3)->requestDelete();
  row(3)->requestDelete();  // asked twice: still one row to delete
  frames(38);
  // 30 x 0.9^38 = 0.547: still there, the rows under it moved up.
  ASSERT_EQ(list->content->getNumChildren(), 10);
  EXPECT_NEAR(row(3)->height, 30 * std::pow(0.9, 38), 1e-3);
  EXPECT_NEAR(row(4)->y, 90 + 30 * std::pow(0.9, 38), 1e-3);
  EXPECT_TRUE(deletions.empty());
  {
    LogCapture log;
    frames(1);  // 0.49: gone
    EXPECT_NE(log.text().find("[debug] Found item to delete\n"), std::string::npos);
  }
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_EQ(deletions[0], entries[3]);
  ASSERT_EQ(list->items.size(), 9u);
  EXPECT_EQ(list->items[3], entries[4]);
  ASSERT_EQ(list->content->getNumChildren(), 9);
  EXPECT_EQ(row(3)->item, entries[4]);
  EXPECT_EQ(row(3)->y, 90);
  EXPECT_EQ(list->content->height, 270);
  EXPECT_TRUE(list->collapsingCells.empty());
  frames(5);
  EXPECT_EQ(deletions.size(), 1u);
}

TEST_F(ListFixture, CollapseWithoutACallbackOrAnEntry) {
  list->onDelete = nullptr;
  row(0)->requestDelete();
  {
    LogCapture log;
    frames(39);
    EXPECT_NE(log.text().find("[error] Item deleted but there's no callback\n"), std::string::npos);
  }
  EXPECT_EQ(list->items.size(), 9u);
  // Restacking starts at the second row; the first keeps the offset of the
  // frame before, under a pixel.
  EXPECT_LT(row(0)->y, 0.6f);
  EXPECT_EQ(row(1)->y, row(0)->y + 30);
  // A row whose entry has left `items` goes without a report or a log line.
  list->onDelete = [this](std::shared_ptr<ScrollingListItem> entry) { deletions.push_back(entry); };
  list->items.erase(list->items.begin());
  row(0)->requestDelete();
  {
    LogCapture log;
    frames(39);
    EXPECT_EQ(log.text(), "");
  }
  EXPECT_TRUE(deletions.empty());
  EXPECT_EQ(list->content->getNumChildren(), 8);
}

// The rows waiting to collapse are deleted by a rebuild; the list must not
// go on shrinking (and later delete) rows that are gone.
TEST_F(ListFixture, RebuildDuringACollapseForgetsTheCollapsingRows) {
  row(2)->requestDelete();
  frames(5);
  list->setItems(entries);
  EXPECT_TRUE(list->collapsingCells.empty());
  frames(40);
  EXPECT_EQ(list->content->getNumChildren(), 10);
  EXPECT_TRUE(deletions.empty());
  // A delete callback that reloads the list ends that frame's collapse.
  list->onDelete = [this](std::shared_ptr<ScrollingListItem> entry) {
    deletions.push_back(entry);
    Entries rest = entries;
    std::erase(rest, entry);
    list->setItems(rest);
  };
  row(2)->requestDelete();
  row(5)->requestDelete();
  LogCapture quiet;
  frames(39);
  EXPECT_EQ(deletions.size(), 1u);
  EXPECT_EQ(list->content->getNumChildren(), 9);
  EXPECT_EQ(list->items.size(), 9u);
}

// Callbacks that destroy the list (a browser closing on selection) must not
// leave the list running on freed memory; AddressSanitizer watches these.
class ListDestroyedByCallback : public ListFixture {
 protected:
  void destroyOnSelect() {
    list->onSelect = [this](int index) {
      selections.push_back(index);
      delete list;
      list = nullptr;
    };
  }
};

TEST_F(ListDestroyedByCallback, SelectionAtRelease) {
  destroyOnSelect();
  ASSERT_TRUE(down(5, 15));
  up(5, 15);
  EXPECT_EQ(selections, (std::vector<int>{0}));
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(root.getNumChildren(), 0);
  EXPECT_TRUE(g.focusedLayers.empty());
}

TEST_F(ListDestroyedByCallback, DragCancellingTheTap) {
  destroyOnSelect();
  ASSERT_TRUE(down(5, 15));
  move(5, 40);
  EXPECT_EQ(selections, (std::vector<int>{-1}));
  EXPECT_EQ(list, nullptr);
  up(5, 40);  // the touch has no owner any more: walks the tree harmlessly
  frames(1);
}

TEST_F(ListDestroyedByCallback, RowAskingToBeSelected) {
  destroyOnSelect();
  row(3)->requestSelect();
  EXPECT_EQ(list, nullptr);
}

TEST_F(ListDestroyedByCallback, DeleteReportWithAnotherRowCollapsing) {
  list->onDelete = [this](std::shared_ptr<ScrollingListItem>) {
    delete list;
    list = nullptr;
  };
  row(1)->requestDelete();
  row(2)->requestDelete();
  LogCapture quiet;
  frames(39);
  EXPECT_EQ(list, nullptr);
  frames(1);
}

TEST_F(ListDestroyedByCallback, LongPressOnARowThatClosesTheList) {
  class Closer : public ScrollingListStringView {
   public:
    Closer(Graphics& g, std::shared_ptr<ScrollingListItem> item, ScrollingList** owner)
        : ScrollingListStringView(g, std::move(item)), owner_(owner) {}
    void touchHeld(ScrollingList* l, int, float, float) override {
      ScrollingList** owner = owner_;
      delete l;  // deletes this row too; nothing of it is used afterwards
      *owner = nullptr;
    }

   private:
    ScrollingList** owner_;
  };
  list->getNewListItem = [this](std::shared_ptr<ScrollingListItem> entry) -> ScrollingListItemView* {
    return new Closer(g, entry, &list);
  };
  list->updateItems();
  g.currFrameTime = 0;
  ASSERT_TRUE(down(5, 15));
  g.currFrameTime = 1;
  frames(1);
  EXPECT_EQ(list, nullptr);
  up(5, 15);
}

class ScrollingListDrawing : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    resize(240, 150);
    list = new ScrollingList(g, 30);
    root.addChild(list);
    list->set(0, 0, 200, 100);
    list->bgColor = glm::vec4(0, 0, 0.2f, 1);
    // Rows "0" to "9": the probes at x = 100 lie right of the text, on the
    // batched backgrounds.
    list->setItems(makeEntries(10, ""));
    Vbo::resetDrawStats();
  }
  void draw() {
    g.clear(0);
    Vbo::resetDrawStats();
    root._draw();
    Vbo::resetDrawStats();
  }
  ~ScrollingListDrawing() override { root.clear(); }

  RootLayer root{g};
  ScrollingList* list = nullptr;
};

namespace {

const Rgba kNormal{26, 26, 26, 255};     // 0.1
const Rgba kSelected{102, 102, 102, 255};  // 0.4
const Rgba kDivider{128, 128, 128, 255};   // 0.5
const Rgba kBackground{0, 0, 51, 255};     // the list's bgColor
const Rgba kClear{0, 0, 0, 255};

}  // namespace

TEST_F(ScrollingListDrawing, RowsBackgroundsAndDividersInOneMesh) {
  dynamic_cast<ScrollingListItemView*>(list->content->getChild(1))->selected = true;
  draw();
  // Rows 0 to 3 are in view: the window and 4 x (background + divider)
  // rectangles of 4 vertices each, one draw call.
  EXPECT_EQ(Vbo::numDrawCalls, 1);
  EXPECT_EQ(Vbo::numDrawnVerts, 4 + 4 * 8);
  auto& s = pixels("scrolling-list");
  struct Probe {
    int y;
    Rgba expected;
  } probes[] = {
      {0, kBackground}, {1, kBackground},  // above row 0's background
      {2, kNormal},     {29, kNormal},
      {30, kDivider},   {31, kDivider},  // whole part of 30, 2 high
      {32, kSelected},  {59, kSelected},  {60, kDivider},
      {62, kNormal},    {99, kNormal},
      {100, kClear},    {140, kClear},  // clipped to the list
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE("y = " + std::to_string(p.y));
    EXPECT_LE(channelDistance(s.at(100, p.y), p.expected), 1);
  }
  EXPECT_LE(channelDistance(s.at(220, 50), kClear), 0);  // right of the list
}

TEST_F(ScrollingListDrawing, OnlyTheRowsInViewAreDrawnWhenScrolled) {
  list->content->y = -45;
  draw();
  // Row 0 ends above the window (30 - 45 < 0); row 5 starts below it
  // (150 - 45 > 100): rows 1 to 4.
  EXPECT_EQ(Vbo::numDrawnVerts, 4 + 4 * 8);
  auto& s = pixels();
  EXPECT_LE(channelDistance(s.at(100, 45), kDivider), 1);  // under row 2 (content 90)
  EXPECT_LE(channelDistance(s.at(100, 16), kDivider), 1);  // under row 1 (content 60, 61)
  EXPECT_LE(channelDistance(s.at(100, 30), kNormal), 1);

  // Pulled 40 below the top: the window shows bgColor above the rows.
  list->content->y = 40;
  draw();
  EXPECT_EQ(Vbo::numDrawnVerts, 4 + 3 * 8);  // rows 0 to 2: row 2's top at 100 is not below
  EXPECT_LE(channelDistance(pixels().at(100, 20), kBackground), 1);
  EXPECT_LE(channelDistance(pixels().at(100, 50), kNormal), 1);
}

TEST_F(ScrollingListDrawing, HiddenListDrawsNothingAndKeepsTheScissor) {
  list->visible = false;
  g.maskOn(Rectf(10, 20, 150, 60));
  draw();
  EXPECT_TRUE(g.isMaskOn());
  const Rectf box = g.getMaskRect();
  EXPECT_EQ(box.x, 10);
  EXPECT_EQ(box.y, 20);
  EXPECT_EQ(box.width, 150);
  EXPECT_EQ(box.height, 60);
  EXPECT_EQ(Vbo::numDrawCalls, 0);
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(kClear, 0, x0, y0, x1, y1));
  g.maskOff();

  list->visible = true;
  draw();
  EXPECT_FALSE(g.isMaskOn());  // no enclosing mask: off again after the list
}

// An enclosing clip (a panel the list sits in) is restored after the list,
// so the panel's later children stay clipped.
TEST_F(ScrollingListDrawing, AnEnclosingMaskIsRestoredAfterTheList) {
  g.maskOn(Rectf(0, 0, 240, 120));
  draw();
  EXPECT_TRUE(g.isMaskOn());
  const Rectf box = g.getMaskRect();
  EXPECT_EQ(box.width, 240);
  EXPECT_EQ(box.height, 120);
  g.maskOff();
}

TEST_F(ScrollingListDrawing, ScrollbarOverTheRows) {
  list->showScrollbar = true;
  list->fadeScrollbar = false;
  draw();
  // Bar from x 180 to 190, 10 down, 80 x 100/300 long; alpha 0.25 white
  // over a normal row: 26 + 0.25 x (255 - 26).
  auto& s = pixels();
  EXPECT_NEAR(s.at(185, 15).r, 26 + 0.25 * 229, 2);
  EXPECT_LE(channelDistance(s.at(185, 50), kNormal), 1);
}

TEST_F(ScrollingListDrawing, RowTextStartsTwentyPointsIn) {
  if (g.getFont()->fontId < 0) GTEST_SKIP() << "the default font is not available";
  list->setItems(makeEntries(3, "MMMM"));
  draw();
  auto& s = pixels("scrolling-list-text");
  // Rows are 30 high; the text lies in row 1's background (32..60).
  bool lit = false;
  int x0 = 240;
  for (int y = 33; y < 59; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (channelDistance(s.at(x, y), kNormal) > 60) {
        lit = true;
        x0 = std::min(x0, x);
      }
    }
  }
  EXPECT_TRUE(lit);
  EXPECT_GE(x0, 20 * g.pixelScale - 1);
  EXPECT_LE(x0, 20 * g.pixelScale + 6);
}
