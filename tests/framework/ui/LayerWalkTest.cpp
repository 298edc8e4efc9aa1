// Handlers that change the tree while a walk is running: the walks must never
// touch a deleted layer (run under AddressSanitizer), must not offer the touch
// to layers added during the walk, and must skip layers removed during it.

#include <gtest/gtest.h>

#include "LayerProbe.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"

namespace {

class LayerWalk : public LayerTreeTest {};

using Names = std::vector<std::string>;

std::string kid(int i) {
  std::string s = "k";
  s += std::to_string(i);
  return s;
}

}  // namespace

TEST_F(LayerWalk, AButtonThatClosesItsPanelOnTouchDown) {
  LayerProbe* panel = probe(&root, "panel", {0, 0, 100, 100}, true, true);
  LayerProbe* close = probe(panel, "close", {0, 0, 20, 20}, true, true);
  close->onDown = [&] {
    root.removeChild(panel);
    delete panel;
  };
  EXPECT_TRUE(root._touchDown(5, 5, 0));
  EXPECT_EQ(root.getNumChildren(), 0);
  EXPECT_TRUE(g.focusedLayers.empty());
  root._touchMoved(6, 6, 0);
  root._touchUp(6, 6, 0);
  EXPECT_EQ(kinds("down"), (Names{"close"}));
}

TEST_F(LayerWalk, ARefusingLayerThatDeletesAnUnvisitedSibling) {
  // `shy` refuses, so the walk goes on to `earlier`, which shy deleted.
  probe(&root, "earliest", {0, 0, 50, 50}, true, true);
  LayerProbe* earlier = probe(&root, "earlier", {0, 0, 50, 50}, true, true);
  LayerProbe* shy = probe(&root, "shy", {0, 0, 50, 50}, true, false);
  shy->onDown = [&] { delete earlier; };
  EXPECT_TRUE(root._touchDown(10, 10, 0));
  EXPECT_EQ(kinds("down"), (Names{"shy", "earliest"}));
  EXPECT_EQ(g.focusedLayers.at(0)->name, "earliest");
}

TEST_F(LayerWalk, LayersAddedDuringAWalkWaitForTheNextOne) {
  LayerProbe* opener = probe(&root, "opener", {0, 0, 50, 50}, true, false);
  opener->onDown = [&] {
    LayerProbe* popup = probe(&root, "popup", {0, 0, 50, 50}, true, true);
    probe(popup, "popupChild", {0, 0, 50, 50}, true, true);
  };
  EXPECT_FALSE(root._touchDown(10, 10, 0));
  root._touchUp(10, 10, 0);
  opener->onDown = nullptr;
  EXPECT_TRUE(root._touchDown(10, 10, 1));
  EXPECT_EQ(kinds("down"), (Names{"opener", "popupChild"}));
}

TEST_F(LayerWalk, AReleaseThatClearsTheWholeTree) {
  // Unowned release: every visible layer is visited; the first one clears
  // the root, which deletes itself and every layer still to be visited.
  LayerProbe* a = probe(&root, "a", {0, 0, 10, 10});
  probe(a, "a1", {0, 0, 10, 10});
  LayerProbe* b = probe(&root, "b", {0, 0, 10, 10});
  LayerProbe* b1 = probe(b, "b1", {0, 0, 10, 10});
  b1->onUp = [&] { root.clear(); };
  root._touchUp(1, 1, 3);
  EXPECT_EQ(kinds("up"), (Names{"b1"}));
  EXPECT_EQ(root.getNumChildren(), 0);
}

TEST_F(LayerWalk, AnOwnerThatDeletesItselfWhenReleasedOrMoved) {
  LayerProbe* knob = probe(&root, "knob", {0, 0, 10, 10}, true, true);
  knob->onMoved = [&] { delete knob; };
  root._touchDown(1, 1, 0);
  root._touchMoved(2, 2, 0);
  EXPECT_TRUE(g.focusedLayers.empty());
  root._touchUp(2, 2, 0);

  LayerProbe* other = probe(&root, "other", {0, 0, 10, 10}, true, true);
  other->onUp = [&] { delete other; };
  root._touchDown(1, 1, 1);
  root._touchUp(1, 1, 1);
  EXPECT_TRUE(g.focusedLayers.empty());
  EXPECT_EQ(root.getNumChildren(), 0);
}

TEST_F(LayerWalk, UpdatesThatDeleteThemselvesOrLaterSiblings) {
  LayerProbe* first = probe(&root, "first", {});
  LayerProbe* second = probe(&root, "second", {});
  LayerProbe* third = probe(&root, "third", {});
  probe(third, "thirdChild", {});
  first->onUpdate = [&] { delete second; };
  third->onUpdate = [&] { delete third; };
  root._update();
  EXPECT_EQ(kinds("update"), (Names{"first", "thirdChild", "third"}));
  EXPECT_EQ(root.getNumChildren(), 1);

  log.clear();
  LayerProbe* clearer = probe(first, "clearer", {});
  clearer->onUpdate = [&] { root.clear(); };
  root._update();
  EXPECT_EQ(kinds("update"), (Names{"clearer"}));
}

TEST_F(LayerWalk, DrawsThatDeleteLaterSiblingsOrTheirParent) {
  // No GL drawing here: the probes record instead of drawing.
  LayerProbe* panel = probe(&root, "panel", {});
  LayerProbe* a = probe(panel, "a", {});
  probe(panel, "b", {});
  LayerProbe* c = probe(panel, "c", {});
  a->onDraw = [&] { panel->removeChild(c), delete c; };
  root._draw();
  EXPECT_EQ(kinds("draw"), (Names{"panel", "a", "b"}));

  log.clear();
  a->onDraw = [&] {
    root.removeChild(panel);
    delete panel;
  };
  root._draw();
  EXPECT_EQ(kinds("draw"), (Names{"panel", "a"}));
  EXPECT_EQ(root.getNumChildren(), 0);
}

TEST_F(LayerWalk, ManyChildrenWithDeletionsDuringTheWalk) {
  // More children than a walk keeps on the stack.
  std::vector<LayerProbe*> kids;
  for (int i = 0; i < 40; ++i) kids.push_back(probe(&root, kid(i), {0, 0, 10, 10}, true));
  kids[39]->onDown = [&] {
    for (int i = 0; i < 39; i += 2) delete kids[i];
  };
  EXPECT_FALSE(root._touchDown(1, 1, 0));
  // 39 first, then the odd ones that are left, from the back.
  Names expected = {"k39"};
  for (int i = 37; i >= 1; i -= 2) expected.push_back(kid(i));
  EXPECT_EQ(kinds("down"), expected);
  EXPECT_EQ(root.getNumChildren(), 20);
  EXPECT_EQ(g.focusedLayers.at(0)->name, "k1");
}
