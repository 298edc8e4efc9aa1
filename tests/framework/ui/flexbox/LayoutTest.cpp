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

TEST_F(LayoutTest, TheEditorsWidePanel) {
  // The wide tree of the editor on a 1000 x 400 panel with P = 16, S = 12,
  // h = 20 and the height of "H" 15, worked by hand:
  // Root row, padding top 16 right 16 bottom 16 left 0: content 984 x 368 at
  // (0, 16). Columns 20%, 70%, 10% of 984: 196.8, 688.8, 98.4 (sum 984).
  // Left column (padding 0 24 0 24, content 148.8 wide, 368 high):
  //   outer heights 20+12, 30+16, 20+12, 0 (selector), 16+60 = 186; the
  //   selector grows by 368 - 186 = 182. Tops 0, 32, 78, 110, 308.
  //   Centred across: 148.8-wide items at 24; the selector, 60% = 89.28,
  //   at 24 + (148.8 - 89.28) / 2 = 53.76.
  //   Button row (148.8 wide): xy grows to (148.8 - 16) / 2 = 66.4 with
  //   margin-right 16; order at 82.4.
  // Right column (padding-left 12, content 86.4): volume grows to
  //   368 - 12 - 100 = 256; hold-clear at top 268.
  // Pixels (absolute edges rounded): column edges 0 | 197 | 886 | 984;
  // items 24..173 (149 wide); selector 54..143 (89); xy 24..90 (66);
  // order 106..173 (67); volume and hold-clear 898..984 (86).
  // Layers: offsets of the layer-less columns (0, 16) and (886, 16) and of
  // the button row (0 + 24, 16 + 308) are added to the layers inside.
  root.set(0, 0, 1000, 400);
  Layer* presetLabel = layer("presetLabel");
  Layer* presetsSection = layer("presetsSection");
  Layer* sceneLabel = layer("sceneLabel");
  Layer* sceneSelector = layer("sceneSelector");
  Layer* xyButton = layer("xyButton");
  Layer* orderButton = layer("orderButton");
  Layer* sliders = layer("sliders");
  Layer* volumeSlider = layer("volumeSlider");
  Layer* holdClear = layer("holdClear");
  const int P = 16, S = 12;
  const float h = 20, fontH = 15;
  std::vector<LayoutDescription> children = {
      {nullptr,
       {{"width", "20%"},
        {"height", "100%"},
        {"direction", "vertical"},
        {"align", "center"},
        {"justify", "space-between"},
        {"padding", 0.0f, 1.5f * P, 0.0f, 1.5f * P}},
       {{presetLabel, {{"width", "100%"}, {"height", h}, {"margin-bottom", S}}},
        {presetsSection, {{"width", "100%"}, {"height", 2 * fontH}, {"margin-bottom", P}}},
        {sceneLabel, {{"width", "100%"}, {"height", h}, {"margin-bottom", S}}},
        {sceneSelector, {{"width", "60%"}, {"grow", 1.0f}}},
        {nullptr,
         {{"width", "100%"}, {"margin-top", P}, {"direction", "horizontal"}, {"height", 3 * h}},
         {{xyButton, {{"grow", "1"}, {"margin-right", P}, {"height", "100%"}}},
          {orderButton, {{"grow", "1"}, {"height", "100%"}}}}}}},
      {sliders, {{"width", "70%"}, {"height", "100%"}}},
      {nullptr,
       {{"padding-left", S}, {"width", "10%"}, {"height", "100%"}},
       {{volumeSlider, {{"width", "100%"}, {"grow", "1"}, {"margin-bottom", S}}},
        {holdClear, {{"width", "100%"}, {"height", 5 * h}}}}}};
  Layout layout(&root, {{"direction", "horizontal"}, {"padding", P, P, P, 0}}, children);
  layout.calculate();
  expectRect(presetLabel, {24, 16, 149, 20});
  expectRect(presetsSection, {24, 48, 149, 30});
  expectRect(sceneLabel, {24, 94, 149, 20});
  expectRect(sceneSelector, {54, 126, 89, 182});
  expectRect(xyButton, {24, 324, 66, 60});
  expectRect(orderButton, {106, 324, 67, 60});
  expectRect(sliders, {197, 16, 689, 368});
  expectRect(volumeSlider, {898, 16, 86, 256});
  expectRect(holdClear, {898, 284, 86, 100});
}

TEST_F(LayoutTest, TheEditorsNarrowPanel) {
  // The narrow tree on a 400 x 600 panel, P = 16, S = 12, h = 20, by hand:
  // Root column, padding 16, align center: content 368 x 568 at (16, 16).
  // Outer heights: label 20+16, presets 20+16, slider row 60% = 340.8,
  // control row 10% = 56.8 + 16: 485.6; free 82.4, presets' grow 0.1 (< 1)
  // takes only 0.1 of it: 8.24, so presets are 28.24 high.
  // Tops 16, 52, 96.24, 453.04. Presets 40% = 147.2 wide, centred at
  // 16 + (368 - 147.2) / 2 = 126.4.
  // Slider row: sliders 86% = 316.48; volume 5% = 18.4 + margin 12 grows
  // by 368 - 346.88 = 21.12 to 39.52 at 328.48; both 340.8 high (stretched).
  // Control row (align start, space-between): 73.6 + (200 + 24) + 73.6 =
  // 371.2 > 368, negative free space packs from the start: lefts 0, 85.6,
  // 297.6. Button column: content height 40 + 12 + 40.
  // Pixels from absolute edges: presets 126..274 x 52..80; slider row
  // 96..437; sliders 16..332; volume 344..384; control row from 453;
  // buttons 16..90, order 453..493, xy 505..545; selector 102..302 x
  // 453..553; hold-clear 314..387 x 453..513.
  root.set(0, 0, 400, 600);
  Layer* presetLabel = layer("presetLabel");
  Layer* presetsSection = layer("presetsSection");
  Layer* sliders = layer("sliders");
  Layer* volumeSlider = layer("volumeSlider");
  Layer* orderButton = layer("orderButton");
  Layer* xyButton = layer("xyButton");
  Layer* sceneSelector = layer("sceneSelector");
  Layer* holdClear = layer("holdClear");
  const int P = 16, S = 12;
  const float h = 20;
  Layout layout(
      &root, {{"direction", "vertical"}, {"padding", P}, {"align", "center"}},
      {{presetLabel, {{"width", "100%"}, {"height", h}, {"margin-bottom", P}}},
       {presetsSection, {{"width", "40%"}, {"height", h}, {"margin-bottom", P}, {"grow", 0.1}}},
       {nullptr,
        {{"direction", "horizontal"}, {"width", "100%"}, {"height", "60%"}},
        {{sliders, {{"width", "86%"}, {"height", "100%"}}},
         {volumeSlider, {{"width", "5%"}, {"margin-left", S}, {"grow", 1}}}}},
       {nullptr,
        {{"width", "100%"},
         {"height", "10%"},
         {"margin-top", P},
         {"align", "start"},
         {"direction", "horizontal"},
         {"justify", "space-between"}},
        {{nullptr,
          {{"width", "20%"}, {"direction", "vertical"}},
          {{orderButton, {{"width", "100%"}, {"margin-bottom", S}, {"height", 2 * h}}},
           {xyButton, {{"width", "100%"}, {"height", 2 * h}}}}},
         {sceneSelector, {{"width", 10 * h}, {"height", 5 * h}, {"margin-left", S}, {"margin-right", S}}},
         {holdClear, {{"width", "20%"}, {"height", 3 * h}}}}}});
  layout.calculate();
  expectRect(presetLabel, {16, 16, 368, 20});
  expectRect(presetsSection, {126, 52, 148, 28});
  expectRect(sliders, {16, 96, 316, 341});
  expectRect(volumeSlider, {344, 96, 40, 341});
  expectRect(orderButton, {16, 453, 74, 40});
  expectRect(xyButton, {16, 505, 74, 40});
  expectRect(sceneSelector, {102, 453, 200, 100});
  expectRect(holdClear, {314, 453, 73, 60});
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
