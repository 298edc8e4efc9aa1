#include "framework/ui/Scroller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"
#include "support/GLTest.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::Rgba;

namespace {

Layer* block(Graphics& g, float y, float h) {
  auto* layer = new Layer(g, "block");
  layer->set(0, y, 100, h);
  return layer;
}

// A scroller 200 by 400 at the origin of a root, content 1000 high.
class ScrollerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scroller = new Scroller(g);
    root.addChild(scroller);
    scroller->set(0, 0, 200, 400);
    scroller->addContent(block(g, 0, 1000));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) root._update();
  }
  float offset() const { return scroller->content->y; }

  Graphics g;
  RootLayer root{g};
  Scroller* scroller = nullptr;
};

}  // namespace

TEST(Scroller, NewScrollerClipsTakesTouchesAndHoldsOneContentLayer) {
  Graphics g;
  Scroller scroller(g);
  EXPECT_EQ(scroller.name, "");
  EXPECT_TRUE(scroller.interactive);
  EXPECT_TRUE(scroller.clipToBounds);
  EXPECT_EQ(scroller.color.a, 0);
  ASSERT_EQ(scroller.getNumChildren(), 1);
  EXPECT_EQ(scroller.getChild(0), scroller.content);
  EXPECT_EQ(scroller.content->name, "content");
  EXPECT_EQ(scroller.content->width, 0);
  EXPECT_FALSE(scroller.showScrollbar);
  EXPECT_TRUE(scroller.fadeScrollbar);
}

TEST_F(ScrollerFixture, ContentHeightFollowsAddedLayersUpdatesAndClear) {
  EXPECT_EQ(scroller->content->height, 1000);
  scroller->addContent(block(g, 100, 50));  // lower bottom: height stays
  EXPECT_EQ(scroller->content->height, 1000);
  scroller->addContent(block(g, 1000, 30));
  EXPECT_EQ(scroller->content->height, 1030);
  // The last child is taken as the lowest.
  scroller->content->getLastChild()->height = 10;
  scroller->contentUpdated();
  EXPECT_EQ(scroller->content->height, 1010);
  scroller->fixedContentHeight = true;
  scroller->addContent(block(g, 2000, 30));
  scroller->contentUpdated();
  EXPECT_EQ(scroller->content->height, 1010);
  scroller->fixedContentHeight = false;

  scroller->content->y = -50;
  scroller->clear();
  EXPECT_EQ(scroller->content->getNumChildren(), 0);
  EXPECT_EQ(scroller->content->height, 0);
  EXPECT_EQ(scroller->content->y, -50);  // the offset stays
  ASSERT_EQ(scroller->getNumChildren(), 1);
  scroller->content->height = 70;
  scroller->contentUpdated();  // empty content: unchanged
  EXPECT_EQ(scroller->content->height, 70);
}

TEST_F(ScrollerFixture, DragFollowsTheFingerAndIsDampedPastEitherEnd) {
  struct Case {
    const char* what;
    float start;
    float expectedMove;  // for a finger move of 40
  };
  const Case cases[] = {
      {"inside the range", -300, 40},
      // Pulled 100 below the top of a 400-high scroller: (1 - 100/400) x 0.5.
      {"top pulled down", 100, 40 * 0.375f},
      // Bottom 100 above the scroller's bottom: 1000 - 700 = 300 < 400.
      {"bottom pulled up", -700, 40 * 0.375f},
      // Pulled more than the scroller's height: held, never pushed back
      // against the finger.
      {"top pulled past a whole height", 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scroller->content->y = c.start;
    ASSERT_TRUE(root._touchDown(50, 100, 0));
    root._touchMoved(50, 140, 0);
    EXPECT_NEAR(offset() - c.start, c.expectedMove, 1e-4);
    EXPECT_NEAR(scroller->velocity, c.expectedMove, 1e-4);
    root._touchUp(50, 140, 0);
  }
}

TEST_F(ScrollerFixture, ScrollerWithoutHeightTakesADragAndKeepsAFiniteOffset) {
  // Laid out at height 0 (content still 1000 high): the first move leaves
  // the range, the next ones would divide the pull by the height.
  scroller->height = 0;
  ASSERT_TRUE(scroller->touchDown(50, 0, 0));
  scroller->touchMoved(50, 40, 0);
  EXPECT_EQ(offset(), 40);
  for (float y : {80.0f, 80.0f, 20.0f}) {
    scroller->touchMoved(50, y, 0);
    EXPECT_TRUE(std::isfinite(offset()));
    EXPECT_TRUE(std::isfinite(scroller->velocity));
  }
  EXPECT_EQ(offset(), 40);
  scroller->touchUp(50, 20, 0);
  frames(200);
  EXPECT_TRUE(std::isfinite(offset()));
  EXPECT_NEAR(offset(), 0, 1e-3);
}

TEST_F(ScrollerFixture, ShortContentIgnoresDragsAndEasesBackToTheTop) {
  scroller->clear();
  scroller->addContent(block(g, 0, 400));  // not taller than the scroller
  scroller->content->y = 50;
  ASSERT_TRUE(scroller->touchDown(10, 10, 0));
  scroller->touchMoved(10, 100, 0);
  EXPECT_EQ(offset(), 50);
  scroller->touchUp(10, 100, 0);
  frames(3);
  EXPECT_NEAR(offset(), 50 * std::pow(0.86, 3), 1e-4);
  scroller->mouseScrolled(0, 0, 0, 5);
  EXPECT_EQ(scroller->velocity, 0);
}

TEST_F(ScrollerFixture, ReleaseKeepsTheLastMoveAsDecayingInertia) {
  scroller->content->y = -300;
  ASSERT_TRUE(scroller->touchDown(10, 100, 0));
  scroller->touchMoved(10, 120, 0);  // d = 20
  frames(2);  // no movement while touching
  EXPECT_EQ(offset(), -280);
  scroller->touchUp(10, 120, 0);
  frames(3);
  EXPECT_NEAR(offset(), -280 + 20 * (0.9 + 0.81 + 0.729), 1e-3);
  // The scroll wheel sets a speed of 4 per unit.
  scroller->mouseScrolled(0, 0, 0, -2);
  EXPECT_EQ(scroller->velocity, -8);
}

TEST_F(ScrollerFixture, SpringBackFromEitherEnd) {
  scroller->content->y = 100;
  frames(2);
  EXPECT_NEAR(offset(), 100 * 0.86 * 0.86, 1e-4);
  // Bottom pulled up to 300: eases towards H - K = -600 by 0.14 per frame.
  scroller->content->y = -700;
  frames(1);
  EXPECT_NEAR(offset(), 0.86 * -700 + 0.14 * -600, 1e-3);
  frames(200);
  EXPECT_NEAR(offset(), -600, 0.01);
}

TEST_F(ScrollerFixture, TouchOutsideStartsNoDrag) {
  EXPECT_FALSE(scroller->touchDown(250, 100, 0));
  EXPECT_FALSE(scroller->touching);
  EXPECT_TRUE(scroller->touchDown(200, 400, 0));  // edges count
  EXPECT_EQ(scroller->lastTouchY, 400);
}

TEST_F(ScrollerFixture, ScrollbarActivityRisesWhileTouchedAndFadesAtRest) {
  ASSERT_TRUE(scroller->touchDown(10, 100, 0));
  frames(9);
  EXPECT_LT(scroller->scrollbarActivity, 1);
  frames(1);
  EXPECT_EQ(scroller->scrollbarActivity, 1);  // 0.1 + 0.15 = 0.25 alpha
  frames(5);
  EXPECT_EQ(scroller->scrollbarActivity, 1);
  scroller->content->y = -300;
  scroller->touchMoved(10, 110, 0);  // velocity 10
  scroller->touchUp(10, 110, 0);
  // 10 x 0.9^n drops below 0.01 after 66 frames; no fade before that.
  frames(65);
  EXPECT_EQ(scroller->scrollbarActivity, 1);
  frames(1);
  EXPECT_NEAR(scroller->scrollbarActivity, 0.9, 1e-6);
  frames(20);
  EXPECT_EQ(scroller->scrollbarActivity, 0);
}

class ScrollerDrawing : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    resize(300, 400);
    scroller = new Scroller(g);
    root.addChild(scroller);
    scroller->set(0, 0, 200, 400);
    scroller->showScrollbar = true;
    auto* page = block(g, 0, 800);
    page->set(0, 0, 100, 800);
    page->color = glm::vec4(0, 0, 1, 1);
    scroller->addContent(page);
  }
  ~ScrollerDrawing() override { root.clear(); }

  // The bar's lit rows at x = 185 (bar from x 180 to 190).
  void barSpan(int& top, int& bottom) {
    auto& s = pixels();
    top = -1;
    bottom = -1;
    for (int y = 0; y < 400; ++y) {
      if (s.at(185, y).r > 10) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
  }

  RootLayer root{g};
  Scroller* scroller = nullptr;
};

TEST_F(ScrollerDrawing, BarLengthAndPositionFollowTheOffset) {
  // Track 380 long, bar 380 x 400/800 = 190 long.
  root._draw();
  int top = 0, bottom = 0;
  barSpan(top, bottom);
  EXPECT_NEAR(top, 10, 1);
  EXPECT_NEAR(bottom, 199, 1);
  // Idle bar: white at alpha 0.1 over black (the blend also gives the
  // surface alpha 0.1 x 0.1 + 0.9 = 0.91).
  EXPECT_LE(channelDistance(pixels().at(185, 100), Rgba{26, 26, 26, 232}), 2);
  EXPECT_LE(channelDistance(pixels().at(175, 100), Rgba{0, 0, 0, 255}), 0);

  // At the bottom limit the bar ends 10 above the scroller's bottom.
  g.clear(0);
  scroller->content->y = -400;
  root._draw();
  barSpan(top, bottom);
  EXPECT_NEAR(top, 200, 1);
  EXPECT_NEAR(bottom, 389, 1);

  // Pulled 100 past the top: p = -0.25, squash 1 + 0.5 tanh(-0.25).
  g.clear(0);
  scroller->content->y = 100;
  root._draw();
  pixels("scroller-overscrolled");
  barSpan(top, bottom);
  const double length = 190 * (1 + 0.5 * std::tanh(-0.25));
  EXPECT_NEAR(top, 10, 1);
  EXPECT_NEAR(bottom, 10 + length, 1.5);
  // The content is clipped to the scroller and shows 100 rows down.
  EXPECT_LE(channelDistance(pixels().at(50, 99), Rgba{0, 0, 0, 255}), 0);
  EXPECT_LE(channelDistance(pixels().at(50, 101), Rgba{0, 0, 255, 255}), 0);
}

TEST_F(ScrollerDrawing, BarBrightensWithActivityAndHidesForShortContent) {
  scroller->scrollbarActivity = 1;
  root._draw();
  EXPECT_LE(channelDistance(pixels().at(185, 100), Rgba{64, 64, 64, 207}), 2);  // alpha 0.25
  g.clear(0);
  scroller->content->getLastChild()->height = 300;
  scroller->contentUpdated();
  root._draw();
  int top = 0, bottom = 0;
  barSpan(top, bottom);
  EXPECT_EQ(top, -1);
  // A hidden scroller draws nothing, bar included.
  g.clear(0);
  scroller->contentUpdated();
  scroller->content->getLastChild()->height = 800;
  scroller->contentUpdated();
  scroller->visible = false;
  root._draw();
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds({0, 0, 0, 255}, 0, x0, y0, x1, y1));
}
