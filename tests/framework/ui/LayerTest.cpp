/*
 * Checks the layer tree without drawing: the child list, offsets and positioning, the walk orders
 * of layout and update, and how touches are routed. Each test builds probes under the fixture's
 * root, drives the root's underscore entry points, and compares the probes' event log or the owner
 * map `g.focusedLayers`. A touch down walks the tree from the last child back toward the first,
 * and subtrees before their own layer. The layer that takes the touch, or the last interactive
 * layer that refused it, becomes its owner until release. Later moves and the release go to that
 * owner, even at points outside it.
 */
#include "framework/ui/Layer.h"

#include <gtest/gtest.h>

#include "LayerProbe.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"
#include "support/AllocationCounter.h"
#include "support/StreamCapture.h"

namespace {

// Adds nothing to LayerTreeTest, which supplies the Graphics, the root and the log.
class LayerTest : public LayerTreeTest {};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(LayerTest, ChildListOperations) {
  // addChild returns the child it was given, so the layer can be created and attached in one line.
  Layer* a = root.addChild(new Layer(g, "a"));
  Layer* b = new Layer(g, "b");
  Layer* c = new Layer(g, "c");
  // addChildren appends in the order given, so b lands at index 1 and c is last.
  root.addChildren({b, c});
  EXPECT_EQ(a->getParent(), &root);
  EXPECT_EQ(c->getParent(), &root);
  EXPECT_EQ(root.getNumChildren(), 3);
  EXPECT_EQ(root.getLastChild(), c);
  EXPECT_EQ(root.getChild(1), b);

  Layer* grand = c->addChild(new Layer(g, "grand"));
  // getRoot climbs the parents until it reaches a layer with none; for the root that layer is the
  // root itself.
  EXPECT_EQ(grand->getRoot(), &root);
  EXPECT_EQ(root.getRoot(), &root);

  // Removal hands the child back, keeps the others' order.
  EXPECT_TRUE(root.removeChild(b));
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(root.children, (std::vector<Layer*>{a, c}));
  // A second removal of b finds nothing and returns false. Removing from a layer with no children
  // also returns false and leaves the root's list as it was.
  EXPECT_FALSE(root.removeChild(b));
  EXPECT_FALSE(grand->removeChild(a));  // empty list
  EXPECT_EQ(root.children, (std::vector<Layer*>{a, c}));
  // After removal b is no longer in the tree, so the test deletes it itself.
  delete b;
}

TEST_F(LayerTest, GetChildOutsideTheListLogsAndGivesNull) {
  Layer* panel = root.addChild(new Layer(g, "panel"));
  panel->addChild(new Layer(g, "x"));
  // The list holds one child, so both -1 and 1 are out of range; each logs one error line naming
  // the parent and the index, and returns null.
  for (int index : {-1, 1}) {
    testsupport::LogCapture capture;
    EXPECT_EQ(panel->getChild(index), nullptr);
    EXPECT_EQ(capture.text(), "[error] Couldn't find child of panel at index " + std::to_string(index) + "\n");
  }
}

TEST_F(LayerTest, SendToFrontMovesAChildToTheEnd) {
  Layer* a = root.addChild(new Layer(g, "a"));
  Layer* b = root.addChild(new Layer(g, "b"));
  Layer* c = root.addChild(new Layer(g, "c"));
  root.sendToFront(a);
  EXPECT_EQ(root.children, (std::vector<Layer*>{b, c, a}));
  root.sendToFront(a);  // already last
  EXPECT_EQ(root.children, (std::vector<Layer*>{b, c, a}));
  // With no argument the layer moves itself to the end of its parent's list.
  b->sendToFront();  // null: this layer within its parent
  EXPECT_EQ(root.children, (std::vector<Layer*>{c, a, b}));
  // The root has no parent, so the order stays the same.
  root.sendToFront();  // at the root: nothing
  EXPECT_EQ(root.children, (std::vector<Layer*>{c, a, b}));

  Layer stranger(g, "stranger");
  testsupport::StreamCapture out(1);
  // Asking to move a layer that is not a child prints a line to standard output (descriptor 1) and
  // leaves the list unchanged.
  root.sendToFront(&stranger);
  EXPECT_EQ(out.text(), "Couldn't find child in sendLayerToFront stranger\n");
  EXPECT_EQ(root.children, (std::vector<Layer*>{c, a, b}));
}

TEST_F(LayerTest, AbsoluteRectAndPositioning) {
  Layer* panel = root.addChild(new Layer(g, "panel"));
  panel->set(100, 50, 300, 200);
  root.set(5, 7, 1000, 1000);
  Layer* button = panel->addChild(new Layer(g, "button"));
  button->set(10, 20, 30, 40);
  // getAbsoluteRect adds every ancestor's offset, the root's included, and keeps the size.
  const Rectf abs = button->getAbsoluteRect(*button);
  EXPECT_EQ(abs.x, 115);  // 10 + 100 + 5
  EXPECT_EQ(abs.y, 77);   // 20 + 50 + 7
  EXPECT_EQ(abs.width, 30);
  EXPECT_EQ(abs.height, 40);

  Layer* next = panel->addChild(new Layer(g, "next"));
  next->set(0, 0, 8, 9);
  // x is the button's right edge plus the gap, 10 + 30 + 5 = 45. y is taken from the button, and
  // the layer keeps its own 8 by 9 size.
  next->positionToRightOf(button, 5);
  EXPECT_EQ(next->x, 45);
  EXPECT_EQ(next->y, 20);
  EXPECT_EQ(next->width, 8);
  EXPECT_EQ(next->height, 9);
}

TEST_F(LayerTest, LayoutIsPreOrderAndUpdateIsChildrenFirstHiddenIncluded) {
  LayerProbe* a = probe(&root, "a", {});
  probe(a, "a1", {});
  LayerProbe* b = probe(&root, "b", {});
  b->visible = false;
  probe(b, "b1", {});
  // Layout is pre-order, parent before children, and it still visits the hidden b and b1.
  root.layoutSelfAndChildren();
  EXPECT_EQ(kinds("layout"), (Names{"a", "a1", "b", "b1"}));
  root._update();
  // Update is post-order, children before their parent, and it also covers the hidden subtree.
  EXPECT_EQ(kinds("update"), (Names{"a1", "a", "b1", "b"}));
}

TEST_F(LayerTest, HitTestsIncludeAllFourEdges) {
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {10, 20, true},    {40, 20, true},    {10, 60, true},  {40, 60, true},  {25, 20, true},
      {25, 60, true},    {10, 40, true},    {40, 40, true},  {9.9f, 40, false}, {40.1f, 40, false},
      {25, 19.9f, false}, {25, 60.1f, false},
  };
  // The same rectangle written forwards and with negative sides.
  const Rectf rects[] = {{10, 20, 30, 40}, {40, 60, -30, -40}};
  // The second rectangle has its origin at the far corner and negative sides, yet it hits the same
  // area as the first.
  for (const Rectf& r : rects) {
    LayerProbe* target = probe(&root, "target", r, true, true);
    for (const Case& c : cases) {
      log.clear();
      // All four edges count as inside, while a point 0.1 past any edge misses; each down is
      // followed by an up so that no owner is left for the next case.
      const bool taken = root._touchDown(c.x, c.y, 1);
      EXPECT_EQ(taken, c.inside) << c.x << ", " << c.y << " width " << r.width;
      root._touchUp(c.x, c.y, 1);
    }
    // Empties the root, so the next rectangle starts with a single fresh target.
    root.clear();
    (void)target;
  }
}

TEST_F(LayerTest, TouchPointsArriveInTheParentSpace) {
  root.set(0, 0, 500, 500);
  LayerProbe* panel = probe(&root, "panel", {100, 100, 200, 200});
  LayerProbe* button = probe(panel, "button", {5, 5, 10, 10}, true, true);
  // The panel is at 100,100, so the button receives 10,12 in its parent's space; that point lies
  // inside the button's 5..15 square.
  EXPECT_TRUE(root._touchDown(110, 112, 0));
  // Moves and the release keep going to the owner. Each point is shifted by the panel offset only:
  // 400 - 100 = 300 and 300 - 100 = 200.
  root._touchMoved(400, 300, 0);  // far outside: the owner still gets it
  root._touchUp(401, 301, 0);
  const std::vector<LayerEvent> expected = {
      {"button", "down", 10, 12, 0}, {"button", "moved", 300, 200, 0}, {"button", "up", 301, 201, 0}};
  EXPECT_EQ(log, expected);
  // The release erases the owner entry for touch 0.
  EXPECT_TRUE(g.focusedLayers.empty());
  (void)button;
}

TEST_F(LayerTest, LaterSiblingIsOfferedFirstUntilSendToFront) {
  LayerProbe* a = probe(&root, "a", {0, 0, 50, 50}, true, true);
  probe(&root, "b", {25, 25, 50, 50}, true, true);
  // Both layers cover 30,30. b was added later, so it is offered first and takes the touch.
  root._touchDown(30, 30, 0);
  root._touchUp(30, 30, 0);
  // Once a is moved to the end of the list it is offered first and takes touch 1.
  root.sendToFront(a);
  root._touchDown(30, 30, 1);
  root._touchUp(30, 30, 1);
  EXPECT_EQ(kinds("down"), (Names{"b", "a"}));
  EXPECT_EQ(kinds("up"), (Names{"b", "a"}));
}

TEST_F(LayerTest, ASubtreeIsOfferedBeforeItsOwnLayer) {
  LayerProbe* panel = probe(&root, "panel", {0, 0, 100, 100}, true, true);
  probe(panel, "inner", {0, 0, 50, 50}, true, true);
  // 10,10 lies inside both layers and inner is offered before its parent, so it takes the touch.
  // 80,80 lies in the panel only.
  root._touchDown(10, 10, 0);
  root._touchDown(80, 80, 1);
  EXPECT_EQ(kinds("down"), (Names{"inner", "panel"}));
}

TEST_F(LayerTest, ARefusingLayerKeepsAnOwnerlessTouch) {
  // Nobody accepts: the last interactive layer offered under the point (the
  // refusing one) owns the touch, gets its moves, outside points included,
  // and its release.
  probe(&root, "behind", {0, 0, 10, 10}, false, false);
  // behind is not interactive, so the touch is offered to shy alone.
  LayerProbe* shy = probe(&root, "shy", {0, 0, 20, 20}, true, false);
  EXPECT_FALSE(root._touchDown(5, 5, 4));
  // shy refused, yet it is still recorded as the owner of touch 4.
  EXPECT_EQ(g.focusedLayers.at(4), shy);
  root._touchMoved(300, 300, 4);
  root._touchUp(310, 310, 4);
  const std::vector<LayerEvent> expected = {
      {"shy", "down", 5, 5, 4}, {"shy", "moved", 300, 300, 4}, {"shy", "up", 310, 310, 4}};
  EXPECT_EQ(log, expected);
  // The release erases the owner entry, even though the layer never accepted the touch.
  EXPECT_EQ(g.focusedLayers.count(4), 0u);
}

TEST_F(LayerTest, AnEarlierSiblingThatAcceptsTakesOverFromARefusingOne) {
  probe(&root, "taker", {0, 0, 20, 20}, true, true);
  probe(&root, "shy", {0, 0, 20, 20}, true, false);
  // shy, added later, is offered first and refuses; the walk goes on to taker, which accepts and
  // replaces shy as the owner.
  EXPECT_TRUE(root._touchDown(5, 5, 0));
  EXPECT_EQ(g.focusedLayers.at(0)->name, "taker");
  root._touchMoved(6, 6, 0);
  EXPECT_EQ(kinds("down"), (Names{"shy", "taker"}));
  EXPECT_EQ(kinds("moved"), (Names{"taker"}));
}

TEST_F(LayerTest, HiddenAndClippedSubtreesAreNotOffered) {
  LayerProbe* hidden = probe(&root, "hidden", {0, 0, 100, 100}, true, true);
  probe(hidden, "hiddenChild", {0, 0, 100, 100}, true, true);
  hidden->visible = false;
  // Neither the hidden layer nor its child gets the down or the unowned release, so the log stays
  // empty.
  EXPECT_FALSE(root._touchDown(50, 50, 0));
  root._touchUp(50, 50, 0);
  EXPECT_TRUE(log.empty());

  // A child lying outside its clipping parent is not offered the touch at
  // points outside the parent; inside the parent it is.
  root.clear();
  LayerProbe* clip = probe(&root, "clip", {0, 0, 50, 50});
  clip->clipToBounds = true;
  probe(clip, "outside", {40, 0, 100, 50}, true, true);
  // 80,10 lies in outside's rectangle (40..140) but past the clip's right edge at 50, so the touch
  // is refused.
  EXPECT_FALSE(root._touchDown(80, 10, 1));
  // 45,10 lies inside both the clip and outside.
  EXPECT_TRUE(root._touchDown(45, 10, 2));
  EXPECT_EQ(kinds("down"), (Names{"outside"}));
}

TEST_F(LayerTest, MovesOfAnOwnerFollowItsAncestorsNewOffsets) {
  LayerProbe* panel = probe(&root, "panel", {100, 0, 200, 200});
  probe(panel, "knob", {0, 0, 20, 20}, true, true);
  root._touchDown(105, 5, 0);
  // The panel moves after the down. The move is mapped with the new offset, 205 - 200 = 5, not the
  // offset it had at the down.
  panel->x = 200;
  root._touchMoved(205, 6, 0);
  EXPECT_EQ(log.back(), (LayerEvent{"knob", "moved", 5, 6, 0}));
}

TEST_F(LayerTest, UnownedTouchesReachLayersByTheirOwnRules) {
  // Down on no interactive layer: no owner. Moves reach the interactive
  // layers under the point only; the release reaches every visible layer,
  // interactive or not, under the point or not.
  LayerProbe* panel = probe(&root, "panel", {0, 0, 100, 100});
  probe(panel, "under", {0, 0, 50, 50}, true, false);
  probe(panel, "plain", {0, 0, 50, 50}, false, false);
  probe(&root, "far", {300, 300, 10, 10}, true, false);
  LayerProbe* gone = probe(&root, "gone", {0, 0, 100, 100}, true, false);
  gone->visible = false;
  // 500,500 is on no layer, so no owner entry is made.
  EXPECT_FALSE(root._touchDown(500, 500, 7));
  EXPECT_TRUE(g.focusedLayers.empty());
  // Only under is interactive and also under 10,10. plain is not interactive, far is elsewhere and
  // gone is hidden.
  root._touchMoved(10, 10, 7);
  root._touchUp(600, 600, 7);
  EXPECT_EQ(kinds("moved"), (Names{"under"}));
  // The release order runs later siblings first and children before their parent: far, then
  // panel's children from the back, then panel; the hidden gone is skipped.
  EXPECT_EQ(kinds("up"), (Names{"far", "plain", "under", "panel"}));
  EXPECT_TRUE(g.focusedLayers.empty());
}

TEST_F(LayerTest, ClearingAnOwnerErasesItsTouch) {
  LayerProbe* panel = probe(&root, "panel", {0, 0, 100, 100});
  probe(panel, "owner", {0, 0, 50, 50}, true, true);
  root._touchDown(10, 10, 0);
  ASSERT_EQ(g.focusedLayers.size(), 1u);
  // Clearing the panel removes its child and that child's owner entry.
  panel->clear();
  EXPECT_TRUE(g.focusedLayers.empty());
  // The following moves walk the tree as an unowned touch.
  LayerProbe* fresh = probe(panel, "fresh", {0, 0, 50, 50}, true, true);
  // With no owner, the move is routed as an unowned one and reaches fresh at the panel-space point
  // 11,11.
  root._touchMoved(11, 11, 0);
  EXPECT_EQ(log.back(), (LayerEvent{"fresh", "moved", 11, 11, 0}));
  (void)fresh;
}

TEST_F(LayerTest, ADeletedLayerLeavesTheOwnerMapAndItsParent) {
  LayerProbe* panel = probe(&root, "panel", {0, 0, 100, 100});
  LayerProbe* owner = probe(panel, "owner", {0, 0, 50, 50}, true, true);
  probe(owner, "inner", {0, 0, 10, 10}, true, true);
  root._touchDown(20, 20, 0);  // owner
  root._touchDown(5, 5, 1);    // inner
  ASSERT_EQ(g.focusedLayers.size(), 2u);
  // Deleting the owner directly erases both owner entries, the one for inner included, and takes
  // it out of panel's list.
  delete owner;  // directly, while still in its parent's list
  EXPECT_TRUE(g.focusedLayers.empty());
  EXPECT_EQ(panel->getNumChildren(), 0);
  root._touchUp(20, 20, 0);
  // Touch 0 has no owner any more, so the release is unowned and reaches panel, the only visible
  // layer left.
  EXPECT_EQ(kinds("up"), (Names{"panel"}));
}

TEST_F(LayerTest, WalksAllocateNothingButTheOwnerEntry) {
  LayerProbe* panel = probe(&root, "panel", {0, 0, 100, 100});
  for (int i = 0; i < 20; ++i) probe(panel, "cell", {float(i) * 5, 0, 5, 5}, true, true);
  // Reserving the log up front means the probes' push_back calls do not allocate inside the
  // counted section.
  log.reserve(1000);
  // The map's first insertion may allocate, so it is made here, before the counter starts.
  root._touchDown(2, 2, 0);  // a first owner entry, made outside the count
  root._touchUp(2, 2, 0);
  testsupport::AllocationCounter counter;
  root._update();
  root._touchMoved(50, 50, 1);  // unowned
  root._touchUp(50, 50, 1);
  // A down on nothing makes no owner entry, so nothing is inserted.
  root._touchDown(200, 200, 2);  // on nothing: no owner, no entry
  root._touchUp(200, 200, 2);
  // The whole sequence (update, an unowned move and release, and a down and up on nothing) must
  // not allocate at all.
  EXPECT_EQ(counter.count(), 0u);
}
