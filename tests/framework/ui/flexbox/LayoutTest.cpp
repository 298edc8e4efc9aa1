#include "framework/ui/flexbox/Layout.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "framework/graphics/Graphics.h"
#include "framework/ui/Layer.h"
#include "support/ScopedLocale.h"
#include "support/StreamCapture.h"

using Flexbox::Layout;
using Flexbox::LayoutDescription;

namespace {

class LayoutTest : public ::testing::Test {
 protected:
  Layer* layer(const std::string& name) { return root.addChild(new Layer(g, name)); }
  void expectRect(const Layer* l, Rectf r) {
    SCOPED_TRACE(l->name);
    EXPECT_FLOAT_EQ(l->x, r.x);
    EXPECT_FLOAT_EQ(l->y, r.y);
    EXPECT_FLOAT_EQ(l->width, r.width);
    EXPECT_FLOAT_EQ(l->height, r.height);
  }

  Graphics g;
  Layer root{g, "bg"};
};

}  // namespace

TEST_F(LayoutTest, HalfWidthChildOfAWideRoot) {
  root.set(7, 9, 1000, 500);
  Layer* child = layer("child");
  Layout layout(&root, {}, {{child, {{"width", "50%"}, {"height", "100%"}}}});
  layout.calculate();
  expectRect(child, {0, 0, 500, 500});
  expectRect(&root, {7, 9, 1000, 500});  // never moved or resized
}

TEST_F(LayoutTest, GroupingBoxesCarryTheirOffsetDownToTheirLayers) {
  // Root row 400 x 100. A layer-less box with margin-left 30 holds layer a
  // with margin-left 10: a.x = 30 + 10 = 40. Layer a holds layer b with
  // margin-left 5 and margin-top 2: b gets the offset a received (30, 0)
  // plus its own position inside a, so b.x = 35, b.y = 2.
  root.set(0, 0, 400, 100);
  Layer* a = layer("a");
  Layer* b = a->addChild(new Layer(g, "b"));
  Layout layout(&root, {{"direction", "horizontal"}},
                {{nullptr,
                  {{"margin-left", 30}, {"width", 100}},
                  {{a, {{"margin-left", 10}, {"height", 50}, {"align", "start"}},
                    {{b, {{"margin-left", 5}, {"margin-top", 2}, {"width", 20}, {"height", 20}}}}}}}});
  layout.calculate();
  // The box stretches to the row's height 100 and is 100 wide; a is
  // stretched across the box: 100 - 10 = 90 wide.
  expectRect(a, {40, 0, 90, 50});
  expectRect(b, {35, 2, 20, 20});
}

TEST_F(LayoutTest, CalculatingTwiceGivesTheSameRectangles) {
  root.set(0, 0, 300, 90);
  Layer* a = layer("a");
  Layer* b = layer("b");
  Layout layout(&root, {{"direction", "horizontal"}},
                {{a, {{"grow", 1}}}, {b, {{"grow", 2}, {"margin", "10"}}}});
  // Free space 300 - 20 = 280: a 93.333, b 186.667 at 103.333 (rounded 103,
  // width round(290) - 103 = 187; a's width 93).
  layout.calculate();
  expectRect(a, {0, 0, 93, 90});
  expectRect(b, {103, 10, 187, 70});
  a->set(1, 1, 1, 1);
  layout.calculate();
  expectRect(a, {0, 0, 93, 90});
  expectRect(b, {103, 10, 187, 70});
}

TEST_F(LayoutTest, AnUnknownAttributeLeavesTheOthersInForce) {
  root.set(0, 0, 200, 100);
  Layer* a = layer("a");
  testsupport::LogCapture capture;
  Layout layout(&root, {}, {{a, {{"width", 50}, {"colour", "red"}, {"height", "10%"}}}});
  layout.calculate();
  expectRect(a, {0, 0, 50, 10});
  EXPECT_EQ(capture.text(), "[error] ERROR! Layout - No such attribute name! (colour)\n");
}

TEST_F(LayoutTest, ABadNumberLeavesTheConstructor) {
  root.set(0, 0, 200, 100);
  Layer* a = layer("a");
  a->set(1, 2, 3, 4);
  auto build = [&] {
    Layout layout(&root, {{"padding", 5}}, {{nullptr, {{"grow", 1}}, {{a, {{"width", "wide"}}}}}});
  };
  EXPECT_THROW(build(), std::invalid_argument);
  expectRect(a, {1, 2, 3, 4});
}

// A host may run under a locale whose decimal mark is a comma: fractions in
// attribute texts and in numbers given as floats keep their value.
TEST_F(LayoutTest, FractionsSurviveACommaDecimalLocale) {
  const auto comma = testsupport::ScopedLocale::commaDecimal();
  if (!comma) GTEST_SKIP() << "localedef could not compile a comma-decimal locale";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  EXPECT_EQ(Flexbox::LayoutAttribute("width", 83.6f).values, (std::vector<std::string>{"83.599998"}));
  root.set(0, 0, 400, 100);
  Layer* a = layer("a");
  Layer* b = layer("b");
  Layer* c = layer("c");
  Layer* d = layer("d");
  // a 83.6 wide, d 10.6% = 42.4; b and c share the other 274 as 1 : 3
  // (68.5 and 205.5). Edges at 83.6, 152.1 and 357.6 snap to 84, 152, 358;
  // c's top at 2.5 to 3.
  Layout layout(&root, {{"direction", "horizontal"}},
                {{a, {{"width", 83.6f}}},
                 {b, {{"grow", "0.25"}}},
                 {c, {{"grow", "0.75"}, {"margin-top", "2.5"}}},
                 {d, {{"width", "10.6%"}}}});
  layout.calculate();
  expectRect(a, {0, 0, 84, 100});
  expectRect(b, {84, 0, 68, 100});
  expectRect(c, {152, 3, 206, 97});
  expectRect(d, {358, 0, 42, 100});
}
