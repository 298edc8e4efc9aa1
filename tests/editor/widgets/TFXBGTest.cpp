/*
 * Tests that a TFXBG, named root and fully transparent at first, draws nothing until it gets a
 * colour. After that it fills exactly its rectangle.
 */
#include "editor/widgets/TFXBG.h"

#include <gtest/gtest.h>

#include "editor/widgets/WidgetTest.h"

using testsupport::nearColour;
using testsupport::Rgba;
using testsupport::rgba;

class TFXBGTest : public testsupport::WidgetTest {};

TEST_F(TFXBGTest, IsATransparentRootUntilTheEditorColoursIt) {
  TFXBG bg(global, g);
  EXPECT_EQ(bg.name, "root");
  EXPECT_EQ(bg.color.a, 0);
  EXPECT_EQ(&bg.global, &global);
  bg.set(50, 20, 100, 60);
  bg.draw();
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(Rgba{0, 0, 0, 255}, 0, x0, y0, x1, y1));
  bg.color = global.bgColor;
  bg.draw();
  auto& p = pixels();
  const glm::vec4 c = global.bgColor;
  EXPECT_TRUE(nearColour(p.at(100, 50), rgba(c.r, c.g, c.b)));
  ASSERT_TRUE(p.litBounds(Rgba{0, 0, 0, 255}, 0, x0, y0, x1, y1));
  // The bounds are inclusive: x 50..149 and y 20..79 are the 100 x 60 given to set at (50, 20).
  EXPECT_EQ(x0, 50);
  EXPECT_EQ(y0, 20);
  EXPECT_EQ(x1, 149);
  EXPECT_EQ(y1, 79);
}
