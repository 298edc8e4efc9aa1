/*
 * Checks the Cog widget through its own update, draw and touch methods on a 200 by 200 surface,
 * with no root layer. The fixture places the cog at (70, 70), 60 pixels square, and counts calls
 * to onTap. A touch that goes down and lifts inside with the same id taps once. Any touch down
 * starts a pulse that counts frames 1 to 20 and then returns to rest at frame 0. The tests read
 * that frame count after each update and draw.
 */
#include "editor/widgets/Cog.h"

#include <gtest/gtest.h>

#include "editor/widgets/WidgetTest.h"
#include "framework/graphics/SvgVbo.h"
#include "support/TempDataFolder.h"

using testsupport::pixelBounds;
using testsupport::Rgba;

namespace {

// The icon is drawn white on black, so the highest red value over the surface gives the brightest
// pixel. An all-black surface gives 0.
int brightest(const testsupport::GLSurface& p) {
  int best = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) best = std::max<int>(best, p.at(x, y).r);
  return best;
}

}  // namespace

class CogTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // This leaves a 70-pixel margin around the cog. A pulse half as large again, 90 pixels from 55
    // to 145, still fits on the surface.
    resize(200, 200);
    cog.set(70, 70, 60, 60);
    cog.onTap = [this] { ++taps; };
  }
  // One frame, as the frame step runs it (the update, then the drawing) on
  // a cleared surface, read back.
  testsupport::GLSurface& frame(const std::string& artifact = "") {
    g.clear(glm::vec4(0, 0, 0, 1));
    cog.update();
    cog.draw();
    return pixels(artifact);
  }
  Cog cog{g};
  int taps = 0;
};

TEST_F(CogTest, LoadsTheIconWithoutItsColours) {
  EXPECT_TRUE(cog.interactive);
  EXPECT_EQ(cog.iconSize, 200);  // 100 units, two pixels each
  ASSERT_TRUE(cog.icon->vbo);
  EXPECT_EQ(cog.icon->vbo->numColors, 0u);
}

TEST_F(CogTest, TapInsideCallsOnTapOncePulsesAndReturnsToRest) {
  auto& rest = frame();
  // At rest the white icon is drawn at alpha 0.3, and 0.3 x 255 = 76.5.
  EXPECT_NEAR(brightest(rest), 77, 3);  // white at alpha 0.3
  int rx0, ry0, rx1, ry1;
  ASSERT_TRUE(pixelBounds(rest, 0, 0, 199, 199, [](Rgba c) { return c.r > 20; }, rx0, ry0, rx1, ry1));
  // The lit pixels at rest stay within one pixel of the cog's rectangle, which runs from 70 to
  // 130.
  EXPECT_GE(rx0, 69);
  EXPECT_LE(rx1, 131);

  EXPECT_TRUE(cog.touchDown(100, 100, 0));
  cog.touchUp(110, 120, 0);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(cog.touching);
  for (int f = 1; f <= 20; ++f) {
    auto& p = frame(f == 10 ? "cog-mid-pulse" : "");
    EXPECT_EQ(cog.frame, f);
    EXPECT_TRUE(cog.animating);
    if (f == 10) {
      // Half way: full white, half as large again and turned an eighth.
      EXPECT_GE(brightest(p), 250);
      int x0, y0, x1, y1;
      ASSERT_TRUE(pixelBounds(p, 0, 0, 199, 199, [](Rgba c) { return c.r > 20; }, x0, y0, x1, y1));
      // Halfway through the pulse the lit area must be more than 1.3 times the width it had at
      // rest.
      EXPECT_GT(x1 - x0, (rx1 - rx0) * 1.3);
    }
  }
  auto& after = frame();
  EXPECT_EQ(cog.frame, 0);
  EXPECT_FALSE(cog.animating);
  EXPECT_NEAR(brightest(after), 77, 3);
  EXPECT_EQ(taps, 1);
}

TEST_F(CogTest, AFingerThatSlidesOffPulsesButDoesNotTap) {
  cog.touchDown(100, 100, 0);
  cog.touchUp(131, 100, 0);  // one pixel past the right edge
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(cog.animating);
  cog.touchDown(100, 100, 1);
  // The right and bottom edges are at 70 + 60 = 130.
  cog.touchUp(130, 130, 1);  // the edge counts as inside
  EXPECT_EQ(taps, 1);
}

TEST_F(CogTest, OnlyTheTouchThatWentDownTaps) {
  cog.touchUp(100, 100, 0);  // no touch went down
  cog.touchDown(100, 100, 4);
  cog.touchUp(100, 100, 5);  // another finger lifts
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(cog.touching);
  cog.touchUp(100, 100, 4);
  EXPECT_EQ(taps, 1);
}

TEST_F(CogTest, ANewTouchRestartsThePulseAndNoCallbackIsNeeded) {
  cog.onTap = nullptr;
  cog.touchDown(100, 100, 0);
  for (int i = 0; i < 7; ++i) frame();
  EXPECT_EQ(cog.frame, 7);
  cog.touchDown(100, 100, 1);
  EXPECT_EQ(cog.frame, 0);
  cog.touchUp(100, 100, 1);
}

TEST_F(CogTest, MissingIconDrawsNothing) {
  testsupport::TempDataFolder empty;
  testsupport::LogCapture log;
  Cog missing(g);
  missing.set(0, 0, 100, 100);
  missing.touchDown(50, 50, 0);
  missing.draw();
  missing.draw();
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(Rgba{0, 0, 0, 255}, 0, x0, y0, x1, y1));
}
