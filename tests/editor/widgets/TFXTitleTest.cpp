#include "editor/widgets/TFXTitle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/widgets/WidgetTest.h"
#include "framework/graphics/SvgVbo.h"
#include "support/TempDataFolder.h"

using testsupport::pixelBounds;
using testsupport::Rgba;

namespace {
bool lit(Rgba c) { return c.r > 40 || c.g > 40 || c.b > 40; }
}  // namespace

class TFXTitleTest : public testsupport::WidgetTest {};

TEST_F(TFXTitleTest, AspectIsThatOfTheGraphic) {
  TFXTitle title(g);
  // "tarvo-fx.svg" has a 430 by 80 view box: two pixels per unit.
  ASSERT_TRUE(title.icon && title.icon->vbo);
  EXPECT_EQ(title.icon->width, 860);
  EXPECT_EQ(title.icon->height, 160);
  EXPECT_FLOAT_EQ(title.aspect, 430.0f / 80.0f);
  EXPECT_EQ(title.name, "");
  EXPECT_FALSE(title.interactive);
}

TEST_F(TFXTitleTest, WideLayerSpansTheWidthOnTheBottomEdge) {
  TFXTitle title(g);
  title.set(10, 10, 172, 60);  // s = 0.2: the graphic is 172 by 32
  title.draw();
  auto& p = pixels("tfxtitle-wide");
  int x0, y0, x1, y1;
  ASSERT_TRUE(pixelBounds(p, 0, 0, 199, 99, lit, x0, y0, x1, y1));
  EXPECT_GE(x0, 9);   // the opaque copy stands 0.6 pixels up and left
  EXPECT_LE(x1, 182);
  EXPECT_GT(x1 - x0, 150);
  EXPECT_GE(y0, 37);  // bottom 32 pixels of the layer
  EXPECT_LE(y1, 70);
  EXPECT_GE(y1, 62);
}

TEST_F(TFXTitleTest, TallLayerTurnsTheTitleAQuarterTurnCounterClockwiseAlongTheRightEdge) {
  // The same graphic wide (172 by 32) and tall (32 by 172): the tall drawing
  // is the wide one turned, reading from bottom to top.
  resize(200, 200);
  TFXTitle title(g);
  title.set(0, 0, 172, 32);
  title.draw();
  auto& wide = pixels();
  std::vector<Rgba> w(172 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 172; ++x) w[size_t(y * 172 + x)] = wide.at(x, y);

  g.clear(glm::vec4(0, 0, 0, 1));
  title.set(100, 10, 40, 172);  // 8 spare pixels to the left of the graphic
  title.draw();
  auto& tall = pixels("tfxtitle-tall");
  int x0, y0, x1, y1;
  ASSERT_TRUE(pixelBounds(tall, 0, 0, 199, 199, lit, x0, y0, x1, y1));
  EXPECT_GE(x0, 107);  // against the right edge at 140
  EXPECT_LE(x1, 140);
  EXPECT_LE(y0, 15);   // the full height, 10 to 182
  EXPECT_GE(y1, 175);
  // Tall pixel (X, Y) shows wide pixel (171 - (Y - 10), X - 108).
  int same = 0, total = 0;
  for (int Y = 10; Y < 182; ++Y) {
    for (int X = 108; X < 140; ++X) {
      const Rgba a = tall.at(X, Y), b = w[size_t((X - 108) * 172 + (171 - (Y - 10)))];
      ++total;
      if (testsupport::channelDistance(a, b) <= 40) ++same;
    }
  }
  EXPECT_GT(same, total * 95 / 100);
}

TEST_F(TFXTitleTest, MissingGraphicDrawsNothingAndHasNoAspect) {
  testsupport::TempDataFolder empty;
  testsupport::LogCapture log;
  TFXTitle title(g);
  EXPECT_TRUE(std::isnan(title.aspect));
  const std::string loading = log.text();
  EXPECT_NE(loading.find("tarvo-fx.svg"), std::string::npos);
  title.set(0, 0, 200, 100);
  title.draw();
  title.draw();
  EXPECT_EQ(log.text(), loading);  // reported once, not every frame
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(Rgba{0, 0, 0, 255}, 0, x0, y0, x1, y1));
}
