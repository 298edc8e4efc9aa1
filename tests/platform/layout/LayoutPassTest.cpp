// Layouts whose frames were worked out by hand from the CSS flexbox rules
// (css-flexbox-1 sections 9.2 to 9.7) with the engine's stated defaults:
// column direction, align-items stretch, justify flex-start, flex-shrink 0,
// flex-basis auto, border boxes, no automatic minimum size, and results
// snapped to whole pixels by rounding absolute edges half up. Each fixture
// carries its reasoning; none of the numbers come from running the engine.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "platform/layout/FlexNode.h"

using flex::Align;
using flex::Direction;
using flex::Edge;
using flex::Justify;
using flex::Node;
using flex::Value;

namespace {

Value pt(float v) { return Value::points(v); }
Value pc(float v) { return Value::percent(v); }

// Owns the nodes of one test tree.
class Tree {
 public:
  Node* root(float w, float h) {
    Node* n = make();
    n->setWidth(pt(w));
    n->setHeight(pt(h));
    return n;
  }
  Node* add(Node* parent, float w = flex::kUndefined, float h = flex::kUndefined) {
    Node* n = make();
    if (flex::isDefined(w)) n->setWidth(pt(w));
    if (flex::isDefined(h)) n->setHeight(pt(h));
    parent->insertChild(n, parent->childCount());
    return n;
  }

 private:
  Node* make() { return &nodes_.emplace_back(); }
  std::deque<Node> nodes_;
};

struct Frame {
  float left, top, width, height;
};

void expectFrame(const Node* n, Frame f, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_FLOAT_EQ(n->left(), f.left);
  EXPECT_FLOAT_EQ(n->top(), f.top);
  EXPECT_FLOAT_EQ(n->width(), f.width);
  EXPECT_FLOAT_EQ(n->height(), f.height);
}

constexpr float U = flex::kUndefined;

}  // namespace

TEST(LayoutPass, DefaultsStackChildrenInAColumnAndStretchThemAcross) {
  // Column: main axis vertical, items at the top one after another; no width
  // set, align-items stretch gives each the container's inner width 300.
  Tree t;
  Node* root = t.root(300, 200);
  Node* a = t.add(root, U, 50);
  Node* b = t.add(root, U, 50);
  Node* c = t.add(root, 100, 20);  // own width: not stretched, starts at left 0
  root->calculateLayout(U, U);
  expectFrame(root, {0, 0, 300, 200}, "root");
  expectFrame(a, {0, 0, 300, 50}, "a");
  expectFrame(b, {0, 50, 300, 50}, "b");
  expectFrame(c, {0, 100, 100, 20}, "c");
}

TEST(LayoutPass, RowResolvesPointsPercentAndAutoInsidePadding) {
  // Row 400 x 100 with padding 10: content box 380 x 80 at (10, 10).
  // a: 25% of 380 = 95. b: 100. c: auto width, no content, basis 0, grow 1:
  // free = 380 - 95 - 100 - 0 = 185, all of it to c. Heights stretch to 80.
  // Lefts: 10, 10 + 95 = 105, 105 + 100 = 205.
  Tree t;
  Node* root = t.root(400, 100);
  root->setDirection(Direction::Row);
  root->setPadding(Edge::All, pt(10));
  Node* a = t.add(root);
  a->setWidth(pc(25));
  Node* b = t.add(root, 100);
  Node* c = t.add(root);
  c->setFlexGrow(1);
  root->calculateLayout(U, U);
  expectFrame(a, {10, 10, 95, 80}, "a");
  expectFrame(b, {105, 10, 100, 80}, "b");
  expectFrame(c, {205, 10, 185, 80}, "c");
}

TEST(LayoutPass, GrowFreezesAChildAtItsMaximumAndSharesTheRest) {
  // Row 600; three bases of 100, grow 1, 1, 2; a has max-width 150.
  // Free space 300. Round 1: a 175, b 175, c 250; a clamps to 150
  // (violation -25, total negative) so a freezes at 150.
  // Round 2: remaining 600 - 150 - 100 - 100 = 250 over factors 3:
  // b = 100 + 250/3 = 183.333, c = 100 + 500/3 = 266.667.
  // Pixels: lefts 0, 150, round(333.333) = 333; widths 150,
  // 333 - 150 = 183, 600 - 333 = 267.
  Tree t;
  Node* root = t.root(600, 40);
  root->setDirection(Direction::Row);
  Node* a = t.add(root, 100);
  Node* b = t.add(root, 100);
  Node* c = t.add(root, 100);
  a->setFlexGrow(1);
  a->setMaxWidth(pt(150));
  b->setFlexGrow(1);
  c->setFlexGrow(2);
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 150, 40}, "a");
  expectFrame(b, {150, 0, 183, 40}, "b");
  expectFrame(c, {333, 0, 267, 40}, "c");
}

TEST(LayoutPass, ShrinkFreezesAChildAtItsMinimum) {
  // Row 300; bases 200 and 200, shrink 1 each, b min-width 180.
  // Free -100; scaled factors 200 and 200: each loses 50 -> 150, 150.
  // b clamps up to 180 (violation +30, total positive): b freezes.
  // Remaining 300 - 180 - 200 = -80, all to a: 120.
  Tree t;
  Node* root = t.root(300, 10);
  root->setDirection(Direction::Row);
  Node* a = t.add(root, 200);
  Node* b = t.add(root, 200);
  a->setFlexShrink(1);
  b->setFlexShrink(1);
  b->setMinWidth(pt(180));
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 120, 10}, "a");
  expectFrame(b, {120, 0, 180, 10}, "b");
}

TEST(LayoutPass, ShrinkIsInProportionToFactorTimesBasis) {
  // Row 300; bases 100 (shrink 1) and 300 (shrink 1): overflow 100.
  // Scaled factors 100 and 300: a loses 25, b loses 75 -> 75 and 225.
  Tree t;
  Node* root = t.root(300, 10);
  root->setDirection(Direction::Row);
  Node* a = t.add(root, 100);
  Node* b = t.add(root, 300);
  a->setFlexShrink(1);
  b->setFlexShrink(1);
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 75, 10}, "a");
  expectFrame(b, {75, 0, 225, 10}, "b");
}

TEST(LayoutPass, ChildrenDoNotShrinkByDefaultAndOverflow) {
  Tree t;
  Node* root = t.root(300, 10);
  root->setDirection(Direction::Row);
  Node* a = t.add(root, 200);
  Node* b = t.add(root, 200);
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 200, 10}, "a");
  expectFrame(b, {200, 0, 200, 10}, "b");
}

TEST(LayoutPass, GrowFactorsBelowOneHandOutOnlyTheirShare) {
  // Column 400 high; children with no height (basis 0).
  // One child grow 0.25: it takes 0.25 x 400 = 100.
  // Two children grow 0.2 and 0.3: together 0.5 x 400 = 200, split 2:3.
  Tree t;
  Node* root = t.root(50, 400);
  Node* a = t.add(root);
  a->setFlexGrow(0.25f);
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 50, 100}, "single");

  Tree u;
  Node* r2 = u.root(50, 400);
  Node* b = u.add(r2);
  Node* c = u.add(r2);
  b->setFlexGrow(0.2f);
  c->setFlexGrow(0.3f);
  r2->calculateLayout(U, U);
  expectFrame(b, {0, 0, 50, 80}, "b");
  expectFrame(c, {0, 80, 50, 120}, "c");
}

struct JustifyCase {
  Justify justify;
  float lefts[3];
};

TEST(LayoutPass, JustifyPlacesChildrenAlongTheMainAxis) {
  // Row 300 with three 50-wide children: free space 150.
  // start 0/50/100; center leading 75; end leading 150;
  // space-between gaps 75; space-around gaps 50, half at the ends (25);
  // space-evenly four gaps of 37.5: 37.5, 125, 212.5, rounded half up to 38
  // and 213.
  const JustifyCase cases[] = {
      {Justify::FlexStart, {0, 50, 100}},     {Justify::Center, {75, 125, 175}},
      {Justify::FlexEnd, {150, 200, 250}},    {Justify::SpaceBetween, {0, 125, 250}},
      {Justify::SpaceAround, {25, 125, 225}}, {Justify::SpaceEvenly, {38, 125, 213}},
  };
  for (const JustifyCase& jc : cases) {
    SCOPED_TRACE(static_cast<int>(jc.justify));
    Tree t;
    Node* root = t.root(300, 20);
    root->setDirection(Direction::Row);
    root->setJustifyContent(jc.justify);
    Node* kids[3];
    for (Node*& k : kids) k = t.add(root, 50);
    root->calculateLayout(U, U);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(kids[i]->left(), jc.lefts[i]) << "child " << i;
      EXPECT_FLOAT_EQ(kids[i]->width(), 50) << "child " << i;
    }
  }
}

TEST(LayoutPass, JustifyWithOneChildOrNegativeFreeSpace) {
  // One 50-wide child in 300 (free 250): space-between packs it at the
  // start, space-around and space-evenly centre it at 125.
  // Two 80-wide children in 100 (free -60): all three spreading modes fall
  // back to packing from the start (0, 80), as browsers do.
  struct Case {
    Justify justify;
    int count;
    float lefts[2];
  } cases[] = {
      {Justify::SpaceBetween, 1, {0, 0}},    {Justify::SpaceAround, 1, {125, 0}},
      {Justify::SpaceEvenly, 1, {125, 0}},   {Justify::SpaceBetween, 2, {0, 80}},
      {Justify::SpaceAround, 2, {0, 80}},    {Justify::SpaceEvenly, 2, {0, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.justify));
    Tree t;
    Node* root = t.root(c.count == 1 ? 300.0f : 100.0f, 20);
    root->setDirection(Direction::Row);
    root->setJustifyContent(c.justify);
    for (int i = 0; i < c.count; ++i) t.add(root, c.count == 1 ? 50.0f : 80.0f);
    root->calculateLayout(U, U);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_FLOAT_EQ(root->child(i)->left(), c.lefts[i]) << "child " << i;
    }
  }
}

TEST(LayoutPass, AlignItemsPlacesChildrenAcrossWithTheirMargins) {
  // Column 200 wide; child 50 wide with margin-left 10: outer width 60,
  // slack 140. start: 10; center: 10 + 70 = 80; end: 10 + 140 = 150.
  // stretch without a width: 200 - 10 = 190 wide at 10.
  struct Case {
    Align align;
    bool ownWidth;
    Frame frame;
  } cases[] = {
      {Align::FlexStart, true, {10, 0, 50, 40}},
      {Align::Center, true, {80, 0, 50, 40}},
      {Align::FlexEnd, true, {150, 0, 50, 40}},
      {Align::Stretch, false, {10, 0, 190, 40}},
  };
  for (const Case& c : cases) {
    Tree t;
    Node* root = t.root(200, 300);
    root->setAlignItems(c.align);
    Node* child = t.add(root, c.ownWidth ? 50 : U, 40);
    child->setMargin(Edge::Left, pt(10));
    root->calculateLayout(U, U);
    expectFrame(child, c.frame, "aligned child");
  }
}

TEST(LayoutPass, AlignCenterLetsAWideChildOverflowBothSides) {
  // Column 100 wide, child 140 wide centred: slack -40, left -20.
  Tree t;
  Node* root = t.root(100, 100);
  root->setAlignItems(Align::Center);
  Node* child = t.add(root, 140, 10);
  root->calculateLayout(U, U);
  expectFrame(child, {-20, 0, 140, 10}, "child");
}

TEST(LayoutPass, PercentMarginsAndPaddingsResolveAgainstTheParentWidth) {
  // Root 400 x 300 (column). Child: 200 x 100, margin 10% on all edges: every
  // edge, top included, is 10% of the root's content width 400 = 40, so the
  // child sits at (40, 40). Child padding 5% of 400 = 20 on every edge.
  // Grandchild (no size): stretched across the child's content width
  // 200 - 40 = 160, height 0 (no content), at (20, 20).
  // Great-grandchild: margin-top 50% of the grandchild's parent content width
  // (160) = 80, height 10, stretched to 160.
  Tree t;
  Node* root = t.root(400, 300);
  Node* child = t.add(root, 200, 100);
  child->setMargin(Edge::All, pc(10));
  child->setPadding(Edge::All, pc(5));
  Node* grand = t.add(child);
  root->calculateLayout(U, U);
  expectFrame(child, {40, 40, 200, 100}, "child");
  expectFrame(grand, {20, 20, 160, 0}, "grandchild");

  Tree u;
  Node* r2 = u.root(400, 300);
  Node* c2 = u.add(r2, 200, 100);
  c2->setPadding(Edge::All, pc(5));
  Node* g2 = u.add(c2, U, 10);
  g2->setMargin(Edge::Top, pc(50));
  r2->calculateLayout(U, U);
  expectFrame(g2, {20, 100, 160, 10}, "margin-top percent");
}

TEST(LayoutPass, AnEdgeOfItsOwnWinsOverAllEdges) {
  // margin-left 5 set, then margin 20 on all edges: left stays 5.
  Tree t;
  Node* root = t.root(100, 100);
  root->setAlignItems(Align::FlexStart);
  Node* child = t.add(root, 10, 10);
  child->setMargin(Edge::Left, pt(5));
  child->setMargin(Edge::All, pt(20));
  root->calculateLayout(U, U);
  expectFrame(child, {5, 20, 10, 10}, "child");
}

TEST(LayoutPass, AutoSizedContainersWrapTheirChildren) {
  // Column root 500 x 500, align start, so the row container is sized by
  // its content. Row container with padding 5:
  //   a 30 x 20 with margin-right 10, b 40 x 10, c width 20 and no height.
  // Main (width) = 30 + 10 + 40 + 20 + padding 10 = 110.
  // Cross (height): line = max(20, 10, 0) = 20; + padding 10 = 30.
  // c stretches to the line: 20 high. Positions inside: a (5, 5),
  // b (5 + 30 + 10, 5) = (45, 5), c (85, 5).
  Tree t;
  Node* root = t.root(500, 500);
  root->setAlignItems(Align::FlexStart);
  Node* box = t.add(root);
  box->setDirection(Direction::Row);
  box->setPadding(Edge::All, pt(5));
  Node* a = t.add(box, 30, 20);
  a->setMargin(Edge::Right, pt(10));
  Node* b = t.add(box, 40, 10);
  Node* c = t.add(box, 20);
  root->calculateLayout(U, U);
  expectFrame(box, {0, 0, 110, 30}, "box");
  expectFrame(a, {5, 5, 30, 20}, "a");
  expectFrame(b, {45, 5, 40, 10}, "b");
  expectFrame(c, {85, 5, 20, 20}, "c");
}

TEST(LayoutPass, PercentOfAContentSizedHeightCountsAsAutoWhileSizing) {
  // Column root 400 x 400 (definite main size). Its child `box` has no
  // height, so its height is its content: while sizing, grandchild x's 50%
  // height is a percent of an indefinite height, i.e. auto (0), and y is 30,
  // so box is 30 high. The root's main size is definite, so box's
  // post-flexing height 30 counts as definite (css-flexbox 9.8) and x then
  // resolves to 50% of 30 = 15, pushing y to top 15 (overflowing the box).
  Tree t;
  Node* root = t.root(400, 400);
  Node* box = t.add(root);
  Node* x = t.add(box);
  x->setHeight(pc(50));
  Node* y = t.add(box, U, 30);
  root->calculateLayout(U, U);
  expectFrame(box, {0, 0, 400, 30}, "box");
  expectFrame(x, {0, 0, 400, 15}, "x");
  expectFrame(y, {0, 15, 400, 30}, "y");
}

TEST(LayoutPass, GrownChildrenGiveTheirChildrenADefiniteSize) {
  // Column root 100 x 300; fixed child 100 high, then a child with grow 1
  // that takes the other 200; its child at 50% height is 100.
  Tree t;
  Node* root = t.root(100, 300);
  t.add(root, U, 100);
  Node* grown = t.add(root);
  grown->setFlexGrow(1);
  Node* half = t.add(grown);
  half->setHeight(pc(50));
  root->calculateLayout(U, U);
  expectFrame(grown, {0, 100, 100, 200}, "grown");
  expectFrame(half, {0, 0, 100, 100}, "half");
}

TEST(LayoutPass, MinAndMaxClampFixedAndPercentSizes) {
  // Column 400 x 400, align start. a: width 50, min-width 80 -> 80.
  // b: height 300, max-height 100 -> 100. c: width 10, min-width 50% of 400
  // -> 200; height 10, max-height 25% of 400 = 100 leaves 10.
  Tree t;
  Node* root = t.root(400, 400);
  root->setAlignItems(Align::FlexStart);
  Node* a = t.add(root, 50, 10);
  a->setMinWidth(pt(80));
  Node* b = t.add(root, 10, 300);
  b->setMaxHeight(pt(100));
  Node* c = t.add(root, 10, 10);
  c->setMinWidth(pc(50));
  c->setMaxHeight(pc(25));
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 80, 10}, "a");
  expectFrame(b, {0, 10, 10, 100}, "b");
  expectFrame(c, {0, 110, 200, 10}, "c");
}

TEST(LayoutPass, AspectRatioDerivesTheMissingSide) {
  // Column 200 x 400, align start: a has width 100 and ratio 2 -> height 50.
  // b has height 30 and ratio 2 -> width 60 (ratio is width / height).
  Tree t;
  Node* root = t.root(200, 400);
  root->setAlignItems(Align::FlexStart);
  Node* a = t.add(root, 100);
  a->setAspectRatio(2);
  Node* b = t.add(root, U, 30);
  b->setAspectRatio(2);
  root->calculateLayout(U, U);
  expectFrame(a, {0, 0, 100, 50}, "a");
  expectFrame(b, {0, 50, 60, 30}, "b");

  // Stretched column child with ratio 4 and no size: width 200 from the
  // stretched line, basis (height) 200 / 4 = 50. Row child: height 100 from
  // the stretched line of a 300 x 100 row, ratio 1.5 -> width 150.
  Tree u;
  Node* r2 = u.root(200, 400);
  Node* s = u.add(r2);
  s->setAspectRatio(4);
  r2->calculateLayout(U, U);
  expectFrame(s, {0, 0, 200, 50}, "column stretch");

  Tree v;
  Node* r3 = v.root(300, 100);
  r3->setDirection(Direction::Row);
  Node* w = v.add(r3);
  w->setAspectRatio(1.5f);
  r3->calculateLayout(U, U);
  expectFrame(w, {0, 0, 150, 100}, "row stretch");
}

TEST(LayoutPass, RoundingSnapsAbsoluteEdgesSoNeighboursMeet) {
  // Row 100 with three grow-1 children: 33.333 each. Lefts 0, 33.333 -> 33,
  // 66.667 -> 67; widths from rounded edges: 33, 67 - 33 = 34, 100 - 67 = 33.
  // Each holds a stretched child: its width follows the parent's rounded
  // absolute edges (34 in the middle one), its left is 0.
  Tree t;
  Node* root = t.root(100, 10);
  root->setDirection(Direction::Row);
  Node* kids[3];
  Node* inner[3];
  for (int i = 0; i < 3; ++i) {
    kids[i] = t.add(root);
    kids[i]->setFlexGrow(1);
    inner[i] = t.add(kids[i], U, 10);
  }
  root->calculateLayout(U, U);
  expectFrame(kids[0], {0, 0, 33, 10}, "0");
  expectFrame(kids[1], {33, 0, 34, 10}, "1");
  expectFrame(kids[2], {67, 0, 33, 10}, "2");
  expectFrame(inner[1], {0, 0, 34, 10}, "inner 1");

  // A child at 0.4 inside a parent at 0.4: positions round relative to the
  // parent (0 and 0), the width from absolute edges 0.8 -> 1 and 10.8 -> 11.
  Tree u;
  Node* r2 = u.root(100, 100);
  r2->setAlignItems(Align::FlexStart);
  Node* p = u.add(r2, 20, 20);
  p->setMargin(Edge::Left, pt(0.4f));
  p->setAlignItems(Align::FlexStart);
  Node* q = u.add(p, 10, 10);
  q->setMargin(Edge::Left, pt(0.4f));
  r2->calculateLayout(U, U);
  expectFrame(p, {0, 0, 20, 20}, "p");
  expectFrame(q, {0, 0, 10, 10}, "q");
}

TEST(LayoutPass, RootFillsTheAvailableSizeWhenItHasNoneOfItsOwn) {
  Tree t;
  Node root;
  Node* child = t.add(&root, U, 25);
  root.calculateLayout(300, 200);
  expectFrame(&root, {0, 0, 300, 200}, "root");
  expectFrame(child, {0, 0, 300, 25}, "child");
  // Without available sizes an empty root is 0 x 0.
  Node empty;
  empty.calculateLayout(U, U);
  expectFrame(&empty, {0, 0, 0, 0}, "empty");
}

TEST(LayoutPass, AnInfiniteAvailableSizeMeansNoSize) {
  // A root without a size of its own, holding a 40 x 25 child with a 10
  // margin and a 50% wide child: with no available size the root wraps its
  // content (60 x 45; the percent of that indefinite width counts as auto,
  // so the half-width child, empty, is 0 wide); an infinite size, either
  // sign, must mean the same, and a finite size in the other dimension still
  // applies.
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float availableWidth, availableHeight;
    Frame root, fixed, half;
  } cases[] = {
      {"none", U, U, {0, 0, 60, 45}, {10, 10, 40, 25}, {0, 45, 0, 0}},
      {"infinite", inf, inf, {0, 0, 60, 45}, {10, 10, 40, 25}, {0, 45, 0, 0}},
      {"minus infinite", -inf, -inf, {0, 0, 60, 45}, {10, 10, 40, 25}, {0, 45, 0, 0}},
      {"infinite width, finite height", inf, 100, {0, 0, 60, 100}, {10, 10, 40, 25}, {0, 45, 0, 0}},
      {"finite width, infinite height", 200, inf, {0, 0, 200, 45}, {10, 10, 40, 25}, {0, 45, 100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Node root;
    Node* fixed = t.add(&root, 40, 25);
    fixed->setMargin(Edge::All, pt(10));
    Node* half = t.add(&root);
    half->setWidth(pc(50));
    root.setAlignItems(Align::FlexStart);
    root.calculateLayout(c.availableWidth, c.availableHeight);
    expectFrame(&root, c.root, "root");
    expectFrame(fixed, c.fixed, "fixed");
    expectFrame(half, c.half, "half");
  }
}

TEST(LayoutPass, HalfWidthChildOfAWideRoot) {
  Tree t;
  Node* root = t.root(1000, 500);
  Node* child = t.add(root);
  child->setWidth(pc(50));
  child->setHeight(pc(100));
  root->calculateLayout(U, U);
  expectFrame(child, {0, 0, 500, 500}, "child");
}

TEST(LayoutPass, CalculatingTwiceGivesTheSameFrames) {
  Tree t;
  Node* root = t.root(100, 10);
  root->setDirection(Direction::Row);
  Node* a = t.add(root);
  a->setFlexGrow(1);
  Node* b = t.add(root);
  b->setFlexGrow(2);
  root->calculateLayout(U, U);
  root->calculateLayout(U, U);
  // 100/3 = 33.333 and 66.667: 33 and 100 - 33 = 67.
  expectFrame(a, {0, 0, 33, 10}, "a");
  expectFrame(b, {33, 0, 67, 10}, "b");
}

TEST(LayoutPass, AChangedStyleIsSeenByTheNextPass) {
  // Column root 300 x 300, align start: a content-sized row box holding a
  // leaf of 40 x 10 and a content-sized column holding a 10 x 30 leaf.
  // Box: width 40 + 10 = 50, height max(10, 30) = 30.
  // After the first leaf grows to 70 x 50: width 80, height 50.
  Tree t;
  Node* root = t.root(300, 300);
  root->setAlignItems(Align::FlexStart);
  Node* box = t.add(root);
  box->setDirection(Direction::Row);
  box->setAlignItems(Align::FlexStart);
  Node* leaf = t.add(box, 40, 10);
  Node* column = t.add(box);
  t.add(column, 10, 30);
  root->calculateLayout(U, U);
  expectFrame(box, {0, 0, 50, 30}, "before");
  expectFrame(column, {40, 0, 10, 30}, "column before");
  leaf->setWidth(pt(70));
  leaf->setHeight(pt(50));
  root->calculateLayout(U, U);
  expectFrame(box, {0, 0, 80, 50}, "after");
  expectFrame(column, {70, 0, 10, 30}, "column after");
}

TEST(LayoutPass, OverflowingColumnWithSpreadingJustifyStartsAtTheTop) {
  // Column 100 high with padding-top 10 holding three 50-high children
  // (free 90 - 150 = -60): space-around and space-evenly start them at the
  // padding edge, 10, 60 and 110.
  for (Justify j : {Justify::SpaceAround, Justify::SpaceEvenly}) {
    SCOPED_TRACE(static_cast<int>(j));
    Tree t;
    Node* root = t.root(40, 100);
    root->setPadding(Edge::Top, pt(10));
    root->setJustifyContent(j);
    Node* kids[3];
    for (Node*& k : kids) k = t.add(root, U, 50);
    root->calculateLayout(U, U);
    EXPECT_FLOAT_EQ(kids[0]->top(), 10);
    EXPECT_FLOAT_EQ(kids[1]->top(), 60);
    EXPECT_FLOAT_EQ(kids[2]->top(), 110);
  }
}

namespace {

bool finiteFrames(const Node* n) {
  if (!std::isfinite(n->left()) || !std::isfinite(n->top()) || !std::isfinite(n->width()) ||
      !std::isfinite(n->height())) {
    return false;
  }
  for (size_t i = 0; i < n->childCount(); ++i) {
    if (!finiteFrames(n->child(i))) return false;
  }
  return true;
}

}  // namespace

TEST(LayoutPass, ExtremeFlexFactorsAndLengthsEndWithFiniteFrames) {
  // Factors and lengths at the ends of the float range, alone and against
  // each other: every pass must end and give finite frames.
  const float huge = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* what;
    float grow[2], shrink[2], basis[2], minMain[2], maxMain[2], rootMain;
  } cases[] = {
      {"huge grow factors", {huge, huge}, {0, 0}, {10, 10}, {U, U}, {U, U}, 300},
      {"huge and tiny grow", {huge, tiny}, {0, 0}, {10, 10}, {U, U}, {U, U}, 300},
      {"huge shrink into a small box", {0, 0}, {huge, huge}, {huge, huge}, {U, U}, {U, U}, 10},
      {"shrink against a huge minimum", {0, 0}, {huge, 1}, {huge, huge}, {huge, U}, {U, U}, 10},
      {"grow against a maximum below the minimum", {huge, huge}, {0, 0}, {0, 0}, {50, huge}, {10, -huge}, 300},
      {"huge root", {1, 2}, {1, 1}, {tiny, huge}, {U, U}, {U, U}, huge},
      {"negative root", {1, 1}, {1, 1}, {5, 5}, {U, U}, {U, U}, -huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Node* root = t.root(c.rootMain, 20);
    root->setDirection(Direction::Row);
    for (int i = 0; i < 2; ++i) {
      Node* k = t.add(root, c.basis[i]);
      k->setFlexGrow(c.grow[i]);
      k->setFlexShrink(c.shrink[i]);
      k->setMinWidth(pt(c.minMain[i]));
      k->setMaxWidth(pt(c.maxMain[i]));
      k->setMargin(Edge::All, pt(huge));
    }
    root->calculateLayout(U, U);
    EXPECT_TRUE(finiteFrames(root));
  }
}

TEST(LayoutPass, ResolvingFlexibleLengthsEndsForFactorsAtTheFloatLimit) {
  // Two 10-wide children in a 300-wide row whose grow (or, overflowing, shrink)
  // factors sum past the float range: the shares must not become 0/0 or
  // inf/inf, which would freeze no child and never end. Each child takes
  // half the free space: 10 + 140.
  const float huge = std::numeric_limits<float>::max();
  for (bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grow" : "shrink");
    Tree t;
    Node* root = t.root(grow ? 300.0f : 10.0f, 20);
    root->setDirection(Direction::Row);
    Node* kids[2];
    for (Node*& k : kids) {
      k = t.add(root, grow ? 10.0f : 20.0f);
      if (grow) k->setFlexGrow(huge);
      else k->setFlexShrink(huge);
    }
    root->calculateLayout(U, U);
    // Shrinking 40 into 10: each child gives up 15 and keeps 5.
    EXPECT_FLOAT_EQ(kids[0]->width(), grow ? 150 : 5);
    EXPECT_FLOAT_EQ(kids[1]->left(), grow ? 150 : 5);
    EXPECT_FLOAT_EQ(kids[1]->width(), grow ? 150 : 5);
  }
}

TEST(LayoutPass, HugePercentsAndAspectRatiosNestedStayFinite) {
  // Each level asks for a huge percent of its parent and a tiny aspect
  // ratio: without a bound the sizes overflow to infinity within a few
  // levels.
  Tree t;
  Node* root = t.root(1000, 1000);
  Node* parent = root;
  for (int level = 0; level < 8; ++level) {
    Node* n = t.add(parent);
    n->setWidth(pc(3e38f));
    n->setAspectRatio(std::numeric_limits<float>::min());
    n->setPadding(Edge::All, pc(1e30f));
    parent = n;
  }
  root->calculateLayout(U, U);
  EXPECT_TRUE(finiteFrames(root));
}
