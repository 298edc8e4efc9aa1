/*
 * Tests drive a Segmented, a row of options that share its width equally, with one selected. Touch
 * down and move map the parent-space x to an option, clamping past either end and ignoring y.
 * onChange fires only when the choice differs. createVbo(k) builds the mesh with option k flat in
 * its optionColors entry and the others raised by the shadow offset. createVbos fills vbos with
 * one mesh per option. draw puts the selected caption in selectedTextColors and the others in
 * textColors.
 */
#include "editor/widgets/Segmented.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "editor/widgets/WidgetTest.h"
#include "framework/graphics/Vbo.h"

using testsupport::boundsOf;
using testsupport::near;
using testsupport::nearColour;
using testsupport::pixelBounds;
using testsupport::Rgba;
using testsupport::rgba;

class SegmentedTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    made = std::make_unique<Segmented>(global, g, std::vector<std::string>{"FACTORY", "USER"});
  }
  std::unique_ptr<Segmented> made;  // built once Global is set up
  Segmented& strip() { return *made; }
};

TEST_F(SegmentedTest, StartsWithTheFirstOptionSelectedInTheAccentColour) {
  EXPECT_EQ(strip().width, 240);
  EXPECT_EQ(strip().height, 60);
  EXPECT_EQ(strip().selected, 0);
  EXPECT_TRUE(strip().interactive);
  EXPECT_EQ(strip().name, "");
  EXPECT_EQ(strip().optionColors, std::vector<glm::vec4>(2, global.accentColor));
  EXPECT_EQ(strip().textColors, std::vector<glm::vec4>(2, glm::vec4(1)));
  EXPECT_EQ(strip().selectedTextColors, std::vector<glm::vec4>(2, glm::vec4(1)));
  EXPECT_EQ(strip().unselectedColor, glm::vec4(0));
  EXPECT_EQ(strip().cornerRadius, global.cornerRadius);
  EXPECT_EQ(strip().drawer.strokeWeight, 1);
  EXPECT_TRUE(strip().drawer.filling);
}

TEST_F(SegmentedTest, OptionRectanglesShareTheWidthInOwnSpace) {
  Segmented three(global, g, {"A", "B", "C"});
  three.set(40, 10, 300, 50);
  struct Case {
    int i;
    Rectf r;
  };
  // Three options over 300 get 100 each. The rectangles are in the strip's own space, so the x of
  // 40 given to set does not shift them.
  for (const Case& c : {Case{0, {0, 0, 100, 50}}, Case{1, {100, 0, 100, 50}}, Case{2, {200, 0, 100, 50}}}) {
    const Rectf r = three.getOptionRect(c.i);
    EXPECT_EQ(glm::vec4(r.x, r.y, r.width, r.height), glm::vec4(c.r.x, c.r.y, c.r.width, c.r.height));
  }
}

TEST_F(SegmentedTest, TouchSelectsTheOptionUnderTheFingerAndSlidingPastAnEndKeepsIt) {
  std::vector<int> changes;
  strip().onChange = [&](int i) { changes.push_back(i); };
  struct Case {
    float x;
    int selected;
  };
  // Each option is 120 wide: x 119 is option 0 and 120 starts option 1. 500 and -5 clamp to the
  // ends, and the edges 0 and 240 still hit. Only the touches at 120, -5 and 240 change the
  // selection.
  const Case cases[] = {{119, 0}, {120, 1}, {500, 1}, {-5, 0}, {0, 0}, {240, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(strip().touchDown(c.x, 30, 0));
    EXPECT_EQ(strip().selected, c.selected);
  }
  // Touching the selected option again reports nothing.
  EXPECT_EQ(changes, (std::vector<int>{1, 0, 1}));
  strip().x = 100;  // points are in the parent's space
  // With x at 100, parent x 219 is local 119, option 0, even with y far above the strip.
  strip().touchMoved(219, -400, 0);
  EXPECT_EQ(strip().selected, 0);
  strip().touchMoved(220, 30, 0);
  EXPECT_EQ(strip().selected, 1);
}

TEST_F(SegmentedTest, PointsThatAreNotNumbersAndEmptyStripsChangeNothing) {
  int changes = 0;
  strip().onChange = [&](int) { ++changes; };
  strip().selected = 1;
  // Not-a-number and infinite x change nothing, and neither does a touch on a strip of zero width.
  strip().touchDown(std::numeric_limits<float>::quiet_NaN(), 30, 0);
  strip().touchMoved(std::numeric_limits<float>::infinity(), 30, 0);
  EXPECT_EQ(strip().selected, 1);
  strip().width = 0;
  strip().touchDown(10, 30, 0);
  EXPECT_EQ(strip().selected, 1);
  EXPECT_EQ(changes, 0);

  // A strip with no options still accepts the touch. It builds no meshes, reports no change, and
  // its option rectangle has zero width.
  Segmented empty(global, g, {});
  empty.onChange = [&](int) { ++changes; };
  EXPECT_TRUE(empty.touchDown(10, 10, 0));
  empty.draw();
  EXPECT_TRUE(empty.vbos.empty());
  EXPECT_EQ(empty.getOptionRect(0).width, 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(SegmentedTest, SelectedFaceWidensUnderTheRaisedNeighbour) {
  // Stroke 2, shadow 5: the face is the option inset by 1; the first loses
  // half a shadow on its right, the last gains a whole one on its left.
  strip().optionColors = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1)};
  struct Case {
    int k;
    glm::vec4 colour;
    glm::vec4 bounds;
  };
  const Case cases[] = {{0, glm::vec4(1, 0, 0, 1), glm::vec4(1, 1, 116.5f, 59)},
                        {1, glm::vec4(0, 1, 0, 1), glm::vec4(116, 1, 239, 59)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    auto vbo = strip().createVbo(c.k);
    EXPECT_TRUE(near(boundsOf(*vbo, c.colour), c.bounds, 0.05f));
    EXPECT_FALSE(testsupport::hasColour(*vbo, c.k == 0 ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0, 0, 1)));
  }
  // createVbos builds one mesh per option.
  strip().createVbos();
  EXPECT_EQ(strip().vbos.size(), 2u);
}

TEST_F(SegmentedTest, RaisedOptionStandsAboveItsPlaceAndTheSelectedOneSitsFlat) {
  resize(300, 100);
  // At (20, 20) option 0 spans x 20..140 and option 1 spans x 140..260, both over y 20..80.
  strip().set(20, 20, 240, 60);
  strip().textColors = {glm::vec4(1, 0, 0, 1), glm::vec4(1, 0, 0, 1)};
  strip().selectedTextColors = {glm::vec4(0, 1, 0, 1), glm::vec4(0, 1, 0, 1)};
  strip().draw();
  auto& p = pixels("segmented");
  const glm::vec4 a = global.accentColor, bg = global.bgColor;
  EXPECT_TRUE(nearColour(p.at(30, 75), rgba(a.r, a.g, a.b)));     // flat face, to the bottom
  EXPECT_TRUE(nearColour(p.at(245, 68), rgba(bg.r, bg.g, bg.b)));  // raised face shows the panel
  EXPECT_TRUE(nearColour(p.at(200, 77), rgba(0, 0, 0)));           // under it, its vacated place
  EXPECT_TRUE(nearColour(p.at(200, 75), rgba(1, 1, 1)));           // the raised face's outline
  int x0, y0, x1, y1;
  // The selected caption in its colour, centred on option 0.
  ASSERT_TRUE(pixelBounds(p, 0, 0, 299, 99, [](Rgba c) { return c.g > 200 && c.r < 100 && c.b < 100; },
                          x0, y0, x1, y1));
  // Option 0's centre is (20 + 60, 20 + 30) = (80, 50).
  EXPECT_NEAR((x0 + x1) / 2.0, 80, 2);
  EXPECT_NEAR((y0 + y1) / 2.0, 50, 2);
  // The other caption moves with its face, 5 up and left of (200, 50).
  ASSERT_TRUE(pixelBounds(p, 0, 0, 299, 99, [](Rgba c) { return c.r > 200 && c.g < 100 && c.b < 100; },
                          x0, y0, x1, y1));
  EXPECT_NEAR((x0 + x1) / 2.0, 195, 2);
  EXPECT_NEAR((y0 + y1) / 2.0, 45, 2);

  // Now the second option sits flat in the accent, and the first option is raised, leaving its
  // place empty at the bottom.
  strip().selected = 1;
  g.clear(glm::vec4(0, 0, 0, 1));
  strip().draw();
  auto& q = pixels("segmented-second");
  EXPECT_TRUE(nearColour(q.at(250, 75), rgba(a.r, a.g, a.b)));
  EXPECT_TRUE(nearColour(q.at(30, 77), rgba(0, 0, 0)));
}
