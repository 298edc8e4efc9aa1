/*
 * Checks that a TFXLabel is a non-interactive layer that draws its name in the big font, centred
 * on its bounds with some pixels pure white, and that an empty name leaves the surface unlit. Each
 * test builds the label on the fixture's Global and graphics, sets bounds, draws and reads the
 * surface back.
 */
#include "editor/widgets/TFXLabel.h"

#include <gtest/gtest.h>

#include "editor/widgets/WidgetTest.h"

using testsupport::nearColour;
using testsupport::pixelBounds;
using testsupport::Rgba;
using testsupport::rgba;

class TFXLabelTest : public testsupport::WidgetTest {};

TEST_F(TFXLabelTest, DrawsItsNameWhiteInTheBigFontCentredOnTheLayer) {
  TFXLabel label(global, g, "SCENE");
  EXPECT_EQ(label.name, "SCENE");
  EXPECT_FALSE(label.interactive);
  label.set(20, 10, 160, 80);
  g.setColor(1, 0, 0, 1);  // the label sets its own colour
  label.draw();
  auto& p = pixels("tfxlabel");
  int x0, y0, x1, y1;
  ASSERT_TRUE(pixelBounds(p, 0, 0, 199, 99, [](Rgba c) { return c.r > 100; }, x0, y0, x1, y1));
  // Bounds (20, 10, 160, 80) put the centre at (100, 50), and the lit box of the text must sit
  // within 2 pixels of it.
  EXPECT_NEAR((x0 + x1) / 2.0, 100, 2);
  EXPECT_NEAR((y0 + y1) / 2.0, 50, 2);
  // Big font: wider than the same text in the normal font.
  EXPECT_NEAR(x1 - x0 + 1, global.bigFont.getWidth("SCENE"), 3);
  // The red filter alone would also pass for text drawn in the red set beforehand, so pure white
  // pixels are counted as well.
  int whitest = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (p.at(x, y).r == 255 && p.at(x, y).g == 255 && p.at(x, y).b == 255) ++whitest;
  EXPECT_GT(whitest, 20);
}

TEST_F(TFXLabelTest, EmptyTextDrawsNothing) {
  TFXLabel label(global, g, "");
  label.set(0, 0, 200, 100);
  label.draw();
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(Rgba{0, 0, 0, 255}, 0, x0, y0, x1, y1));
}

