#include "editor/PanelTree.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Rectf.h"
#include "framework/ui/Layer.h"

namespace {

// Plain layers in a panel; the trees place them as they place the widgets.
// The tree holds every one of them, with P = 16, S = 12 and h = 20.
class PanelTreeTest : public ::testing::Test {
 protected:
  Layer* layer(const std::string& name) { return root.addChild(new Layer(g, name)); }
  void expectRect(const Layer* l, Rectf r) {
    SCOPED_TRACE(l->name);
    EXPECT_FLOAT_EQ(l->x, r.x);
    EXPECT_FLOAT_EQ(l->y, r.y);
    EXPECT_FLOAT_EQ(l->width, r.width);
    EXPECT_FLOAT_EQ(l->height, r.height);
  }
  PanelTree tree() const {
    PanelTree t;
    t.presetLabel = presetLabel;
    t.presetsSection = presetsSection;
    t.sceneLabel = sceneLabel;
    t.sceneSelector = sceneSelector;
    t.xyButton = xyButton;
    t.orderButton = orderButton;
    t.sliders = sliders;
    t.volumeSlider = volumeSlider;
    t.holdClear = holdClear;
    t.padding = 16;
    t.spacing = 12;
    t.labelHeight = 20;
    return t;
  }

  Graphics g;
  Layer root{g, "bg"};
  Layer* presetLabel = layer("presetLabel");
  Layer* presetsSection = layer("presetsSection");
  Layer* sceneLabel = layer("sceneLabel");
  Layer* sceneSelector = layer("sceneSelector");
  Layer* xyButton = layer("xyButton");
  Layer* orderButton = layer("orderButton");
  Layer* sliders = layer("sliders");
  Layer* volumeSlider = layer("volumeSlider");
  Layer* holdClear = layer("holdClear");
};

}  // namespace

TEST_F(PanelTreeTest, WideTree) {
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
  PanelTree wide = tree();
  wide.textHeight = 15;
  wide.layOut(&root, true);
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

TEST_F(PanelTreeTest, NarrowTree) {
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
  PanelTree narrow = tree();
  narrow.sceneLabel = nullptr;  // the narrow tree has none
  narrow.layOut(&root, false);
  expectRect(presetLabel, {16, 16, 368, 20});
  expectRect(presetsSection, {126, 52, 148, 28});
  expectRect(sliders, {16, 96, 316, 341});
  expectRect(volumeSlider, {344, 96, 40, 341});
  expectRect(orderButton, {16, 453, 74, 40});
  expectRect(xyButton, {16, 505, 74, 40});
  expectRect(sceneSelector, {102, 453, 200, 100});
  expectRect(holdClear, {314, 453, 73, 60});
}
