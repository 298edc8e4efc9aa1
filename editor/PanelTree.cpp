/*
 * Describes both arrangements of the central panel as nested Flexbox::LayoutDescription trees. It
 * hands the chosen tree, with the root's own direction and padding, to a Flexbox::Layout that
 * computes the rectangles. Entries with a null layer are plain containers that only group and
 * space their children. Sizes mix percentages of the parent with pixel amounts derived from
 * labelHeight, textHeight, padding and spacing.
 */
#include "editor/PanelTree.h"

#include <vector>

#include "framework/ui/Flexbox.h"
#include "framework/ui/Layer.h"

using Flexbox::LayoutDescription;

// h scales the fixed heights; for example, labelHeight 30 makes the wide tree's button row 90 px
// and its hold-clear button 150 px high.
void PanelTree::layOut(Layer* bg, bool wide) const {
  const float h = labelHeight;
  const int Pi = padding;
  const int Si = spacing;
  const float P = static_cast<float>(padding);

  if (wide) {
    // Wide: a 20% column of labels, preset button, scene selector and the XY/ORDER pair, then the
    // 70% slider area, then a 10% column with volume over hold-clear. The selector's grow gives it
    // the column height the others leave.
    std::vector<LayoutDescription> tree{
        {nullptr,
         {{"width", "20%"},
          {"height", "100%"},
          {"direction", "vertical"},
          {"align", "center"},
          {"justify", "space-between"},
          {"padding", 0.0f, 1.5f * P, 0.0f, 1.5f * P}},
         {{presetLabel, {{"width", "100%"}, {"height", h}, {"margin-bottom", Si}}},
          {presetsSection,
           {{"width", "100%"},
            {"height", 2 * textHeight},
            {"margin-bottom", Pi}}},
          {sceneLabel, {{"width", "100%"}, {"height", h}, {"margin-bottom", Si}}},
          {sceneSelector, {{"width", "60%"}, {"grow", 1.0f}}},
          {nullptr,
           {{"width", "100%"}, {"margin-top", Pi}, {"direction", "horizontal"}, {"height", 3 * h}},
           {{xyButton, {{"grow", "1"}, {"margin-right", Pi}, {"height", "100%"}}},
            {orderButton, {{"grow", "1"}, {"height", "100%"}}}}}}},
        {sliders, {{"width", "70%"}, {"height", "100%"}}},
        {nullptr,
         {{"padding-left", Si}, {"width", "10%"}, {"height", "100%"}},
         {{volumeSlider, {{"width", "100%"}, {"grow", "1"}, {"margin-bottom", Si}}},
          {holdClear, {{"width", "100%"}, {"height", 5 * h}}}}}};
    Flexbox::Layout layout(bg, {{"direction", "horizontal"}, {"padding", Pi, Pi, Pi, 0}}, tree);
    layout.calculate();
  } else {
    // Narrow: the rows stack top to bottom, centred. The scene label has no place here, and the
    // sliders share a 60% high row with the volume slider.
    std::vector<LayoutDescription> tree{
        {presetLabel, {{"width", "100%"}, {"height", h}, {"margin-bottom", Pi}}},
        {presetsSection,
         {{"width", "40%"}, {"height", h}, {"margin-bottom", Pi}, {"grow", 0.1f}}},
        {nullptr,
         {{"direction", "horizontal"}, {"width", "100%"}, {"height", "60%"}},
         {{sliders, {{"width", "86%"}, {"height", "100%"}}},
          {volumeSlider, {{"width", "5%"}, {"margin-left", Si}, {"grow", 1}}}}},
        {nullptr,
         {{"width", "100%"},
          {"height", "10%"},
          {"margin-top", Pi},
          {"align", "start"},
          {"direction", "horizontal"},
          {"justify", "space-between"}},
         {{nullptr,
           {{"width", "20%"}, {"direction", "vertical"}},
           {{orderButton, {{"width", "100%"}, {"margin-bottom", Si}, {"height", 2 * h}}},
            {xyButton, {{"width", "100%"}, {"height", 2 * h}}}}},
          {sceneSelector,
           {{"width", 10 * h}, {"height", 5 * h}, {"margin-left", Si}, {"margin-right", Si}}},
          {holdClear, {{"width", "20%"}, {"height", 3 * h}}}}}};
    Flexbox::Layout layout(bg, {{"direction", "vertical"}, {"padding", Pi}, {"align", "center"}},
                           tree);
    layout.calculate();
  }
}
