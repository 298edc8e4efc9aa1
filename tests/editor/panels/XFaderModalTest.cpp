#include "editor/panels/XFaderModal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "editor/panels/PanelTest.h"
#include "editor/panels/TFXFader.h"
#include "editor/panels/Underlay.h"

namespace {

using testsupport::PanelEvent;
using testsupport::began;
using testsupport::edited;
using testsupport::ended;
using testsupport::nearRgb;
using testsupport::rectIs;
using testsupport::rgba;

// A 1000 by 600 screen; Global's padding is 21, so the pad is 500 wide and
// 600 - 4 x 21 = 516 high, centred: from (250, 42) to (750, 558).
class XFaderModalTest : public testsupport::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (HasFatalFailure()) return;
    resizeScreen(1000, 600);
    modal = new XFaderModal(global, g, engine.settings);
    root->addChild(modal);
    modal->modalDone = [this] { ++closed; };
    modal->show();
    pad = modal->fader;
  }

  XFaderModal* modal = nullptr;
  TFXFader* pad = nullptr;
  int closed = 0;
};

TEST_F(XFaderModalTest, LaysThePadOutForTheScreenShapeOnEveryShow) {
  struct Shape {
    int w, h;
    int rows, columns, grid;
  };
  for (Shape s : {Shape{1000, 600, 2, 4, 0x20004}, Shape{600, 1000, 4, 2, 0x40002},
                  Shape{700, 700, 4, 2, 0x40002}}) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    modal->close();
    resizeScreen(s.w, s.h);
    engine.settings.xyGrid = 0;
    modal->show();
    const float w = static_cast<float>(s.w), h = static_cast<float>(s.h);
    EXPECT_TRUE(rectIs(*modal, w / 4, 42, w / 2, h - 84));
    EXPECT_TRUE(rectIs(*pad, 0, 0, w / 2, h - 84));
    EXPECT_EQ(pad->rows, s.rows);
    EXPECT_EQ(pad->columns, s.columns);
    EXPECT_EQ(engine.settings.xyGrid.load(), s.grid);
    drawFrame();
    EXPECT_TRUE(pad->gridVbo != nullptr);
    modal->show();
    EXPECT_EQ(pad->gridVbo, nullptr);  // every show rebuilds the meshes at the next draw
  }
  EXPECT_FALSE(modal->drawBackground);
  EXPECT_EQ(modal->getNumChildren(), 1);
}

TEST_F(XFaderModalTest, ScenesSitRowByRowFromTheTopLeft) {
  // Wide: A to D on the top row.
  EXPECT_EQ(pad->cellCentre(0), glm::vec2(62.5f, 129));
  EXPECT_EQ(pad->cellCentre(3), glm::vec2(437.5f, 129));
  EXPECT_EQ(pad->cellCentre(4), glm::vec2(62.5f, 387));
  // Tall: A B on the top row, G H at the bottom.
  modal->close();
  resizeScreen(600, 1000);
  modal->show();  // pad 300 x 916
  EXPECT_EQ(pad->cellCentre(1), glm::vec2(225, 114.5f));
  EXPECT_EQ(pad->cellCentre(6), glm::vec2(75, 801.5f));
  EXPECT_EQ(pad->cellCentre(7), glm::vec2(225, 801.5f));
}

TEST_F(XFaderModalTest, AFingerSetsThePositionAndReportsXAndYFramedByTheirGestures) {
  struct Case {
    float x, y;    // screen
    float px, py;  // expected position
  };
  const std::vector<Case> cases = {
      {250, 42, 0, 0},  {750, 558, 1, 1},     {500, 300, 0.5f, 0.5f},
      {375, 171, 0.25f, 0.25f}, {100, 700, 0, 1}, {900, -50, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    journal.clear();
    engine.settings.preset.xyDirty = false;
    const bool onPad = c.x >= 250 && c.x <= 750 && c.y >= 42 && c.y <= 558;
    if (onPad) {
      EXPECT_TRUE(down(c.x, c.y));
    } else {
      // Outside the pad the finger arrives by moving there.
      EXPECT_TRUE(down(500, 300));
      journal.clear();
      move(c.x, c.y);
    }
    EXPECT_TRUE(touched(16) && touched(17));
    up(c.x, c.y);
    std::vector<PanelEvent> expected = {edited(16, c.px), edited(17, c.py), ended(16), ended(17)};
    if (onPad) expected.insert(expected.begin(), {began(16), began(17)});
    EXPECT_EQ(journal, expected);
    EXPECT_FLOAT_EQ(engine.settings.preset.x, c.px);
    EXPECT_FLOAT_EQ(engine.settings.preset.y, c.py);
    EXPECT_TRUE(engine.settings.preset.xyDirty);
    EXPECT_FALSE(touched(16) || touched(17));
  }
}

TEST_F(XFaderModalTest, HostWritesOfXAndYWaitForTheFingerToLift) {
  down(500, 300);
  engine.setParameter(16, 0.9f);
  engine.setParameter(17, 0.1f);
  EXPECT_FLOAT_EQ(engine.settings.preset.x, 0.5f);
  EXPECT_FLOAT_EQ(engine.settings.preset.y, 0.5f);
  up(500, 300);
  engine.setParameter(16, 0.9f);
  engine.adoptPending();  // the next block takes it up
  EXPECT_FLOAT_EQ(engine.settings.preset.x, 0.9f);
}

TEST_F(XFaderModalTest, AFlickGlidesOnSlowingByAFactorOf094AFrameAndBounces) {
  down(500, 300);
  move(550, 300);  // 0.1 of the width to the right
  up(550, 300);
  EXPECT_FLOAT_EQ(pad->velocity.x, 0.1f);
  EXPECT_EQ(pad->velocity.y, 0.0f);
  journal.clear();

  // Frame k moves by 0.1 x 0.94^k: 0.6 + 0.1 x 0.94 (1 - 0.94^k) / 0.06.
  auto travelled = [](int k) { return 0.1 * 0.94 * (1 - std::pow(0.94, k)) / 0.06; };
  for (int k = 1; k <= 3; ++k) {
    drawFrame();
    EXPECT_NEAR(engine.settings.preset.x, 0.6 + travelled(k), 1e-5) << k;
    EXPECT_FLOAT_EQ(engine.settings.preset.y, 0.5f);
  }
  drawFrame();  // k = 4: 0.6 + 0.3316 = 0.9316
  drawFrame();  // k = 5: beyond 1 - bounces back with the same speed
  EXPECT_EQ(engine.settings.preset.x, 1.0f);
  EXPECT_NEAR(pad->velocity.x, -0.1 * std::pow(0.94, 5), 1e-6);
  drawFrame();
  EXPECT_NEAR(engine.settings.preset.x, 1 - 0.1 * std::pow(0.94, 6), 1e-5);
  EXPECT_TRUE(engine.settings.preset.xyDirty);
  EXPECT_TRUE(journal.empty());  // the glide writes the preset only

  // The step falls below 0.001 at 0.1 x 0.94^75 and then stops.
  glm::vec2 p(0.5f, 0.5f), v(0.1f, 0);
  for (int k = 1; k < 75; ++k) TFXFader::glide(p, v);
  EXPECT_GT(std::fabs(v.x), 0.0f);
  TFXFader::glide(p, v);
  EXPECT_EQ(v, glm::vec2(0, 0));
  const glm::vec2 rest = p;
  TFXFader::glide(p, v);
  EXPECT_EQ(p, rest);

  // A glide left over when the modal closes does not move a reopened pad.
  pad->velocity = glm::vec2(0.05f, 0.02f);
  modal->close();
  engine.settings.preset.x = 0.125f;  // the editor places the position
  modal->show();
  drawFrame();
  EXPECT_EQ(engine.settings.preset.x, 0.125f);
  EXPECT_EQ(pad->velocity, glm::vec2(0, 0));
}

TEST_F(XFaderModalTest, EveryDrawMirrorsThePositionOfTheLivePreset) {
  engine.settings.preset.x = 0.2f;
  engine.settings.preset.y = 0.7f;
  drawFrame();
  EXPECT_EQ(pad->pos, glm::vec2(0.2f, 0.7f));
}

TEST_F(XFaderModalTest, CoordinatesThatAreNotNumbersAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  down(500, 300);
  journal.clear();
  move(nan, 300);
  move(500, nan);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(engine.settings.preset.x, 0.5f);
  move(550, 300);
  EXPECT_FLOAT_EQ(pad->velocity.x, 0.1f);  // measured from the last real point
  up(550, 300);
}

TEST_F(XFaderModalTest, AGestureWhoseTouchIsLostEndsExactlyOnce) {
  // Closed by a second finger on the underlay while the first is on the pad.
  down(500, 300, 1);
  EXPECT_TRUE(down(50, 50, 2));
  EXPECT_EQ(closed, 1);
  frames();
  EXPECT_EQ(count(PanelEvent::End, 16), 1);
  EXPECT_EQ(count(PanelEvent::End, 17), 1);
  EXPECT_FALSE(touched(16) || touched(17));
  journal.clear();
  move(600, 400, 1);
  up(600, 400, 1);
  frames();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(engine.settings.preset.x, 0.5f);  // the hidden pad moves nothing

  // Closed, and the finger moves before the next frame.
  modal->show();
  down(500, 300, 3);
  modal->close();
  journal.clear();
  move(600, 400, 3);
  EXPECT_EQ(journal, (std::vector<PanelEvent>{ended(16), ended(17)}));
  up(600, 400, 3);
  frames();
  EXPECT_EQ(journal.size(), 2u);

  // Two fingers: the gesture ends with the finger that came last.
  modal->show();
  journal.clear();
  down(500, 300, 4);
  down(520, 300, 5);
  up(500, 300, 4);
  EXPECT_EQ(count(PanelEvent::End, 16), 0);
  EXPECT_TRUE(touched(16));
  up(520, 300, 5);
  EXPECT_EQ(count(PanelEvent::End, 16), 1);
  EXPECT_FALSE(touched(16));

  // Deleted under the finger.
  journal.clear();
  down(500, 300, 6);
  delete modal;
  modal = nullptr;
  EXPECT_EQ(journal.back(), ended(17));
  EXPECT_EQ(count(PanelEvent::End, 16), 1);
  EXPECT_FALSE(touched(16) || touched(17));
  up(500, 300, 6);
  EXPECT_EQ(count(PanelEvent::End, 16), 1);
}

// The glow's share at a pixel, from the pad shader's formula.
float glowAt(float px, float py, glm::vec2 pos, float level) {
  const float tx = (px + 0.5f - 250) / 500;
  const float ty = (py + 0.5f - 42) / 516;
  const float dx = tx - pos.x;
  const float dy = (ty - pos.y) * (516.0f / 500.0f);
  const float d = std::sqrt(dx * dx + dy * dy) * (40 + 10 * level);
  return std::min(1.0f, 1 / (d * d));
}

TEST_F(XFaderModalTest, TheGlowMarksThePositionAndSwellsWithTheLevel) {
  std::fill(engine.settings.xyWeights.begin(), engine.settings.xyWeights.end(), 0.0f);
  engine.settings.preset.x = 0.3f;
  engine.settings.preset.y = 0.35f;
  const glm::vec4 accent = global.accentColor;
  const glm::vec4 back = global.bgColor * 0.5f;
  // The pad's colour, alpha 0.8 + 0.2 amt, over the black dimmed screen.
  auto expected = [&](float amt) {
    const glm::vec4 c = (accent * amt + back * (1 - amt)) * (0.8f + 0.2f * amt);
    return rgba(c.r, c.g, c.b);
  };
  for (float level : {0.0f, 1.0f}) {
    SCOPED_TRACE(level);
    engine.settings.outputLevel = level;
    frames(12);  // the dimming at full
    g.clear(0);
    root->_draw();
    auto& px = pixels(level == 0 ? "xy-pad" : "");
    const glm::vec2 pos(0.3f, 0.35f);
    EXPECT_TRUE(nearRgb(px.at(400, 222), expected(1)));
    EXPECT_TRUE(nearRgb(px.at(425, 222), expected(glowAt(425, 222, pos, level))));
    EXPECT_TRUE(nearRgb(px.at(400, 252), expected(glowAt(400, 252, pos, level))));
    EXPECT_TRUE(nearRgb(px.at(700, 500), expected(glowAt(700, 500, pos, level))));
  }
  // The ring 25 pixels out holds a quarter of the spot at level 0 and more
  // at level 1.
  EXPECT_NEAR(glowAt(425, 222, {0.3f, 0.35f}, 0), 0.25f, 0.02f);
  EXPECT_GT(glowAt(425, 222, {0.3f, 0.35f}, 0), glowAt(425, 222, {0.3f, 0.35f}, 1));
}

// Height of the pixels near `colour` in a box around a cell centre.
int letterHeight(testsupport::GLSurface& px, glm::vec2 centre, testsupport::Rgba colour) {
  int top = 1 << 20, bottom = -1;
  // Inside the cell, clear of the pad's rounded outline.
  for (int y = static_cast<int>(centre.y) - 100; y <= static_cast<int>(centre.y) + 100; ++y) {
    for (int x = static_cast<int>(centre.x) - 50; x <= static_cast<int>(centre.x) + 50; ++x) {
      if (testsupport::channelDistance(px.at(x, y), colour) < 40) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return bottom < 0 ? 0 : bottom - top + 1;
}

TEST_F(XFaderModalTest, ASceneLetterGrowsThreefoldAndWhitensWithItsWeight) {
  std::fill(engine.settings.xyWeights.begin(), engine.settings.xyWeights.end(), 0.0f);
  engine.settings.xyWeights[0] = 1;  // all of A
  engine.settings.preset.x = 1;      // the glow out of the way
  engine.settings.preset.y = 1;
  frames(12);
  root->_draw();
  auto& px = pixels("xy-pad-letters");
  const glm::vec2 offset(250, 42);
  const int a = letterHeight(px, offset + pad->cellCentre(0), rgba(1, 1, 1));
  const glm::vec4 hl = global.highlightColor;
  const int b = letterHeight(px, offset + pad->cellCentre(1), rgba(hl.r, hl.g, hl.b));
  ASSERT_GT(b, 10);
  EXPECT_NEAR(static_cast<float>(a) / static_cast<float>(b), 3.0f, 0.4f) << a << " / " << b;
}

}  // namespace

// A root that does not start at the surface's corner (the standalone
// editor's): the pad is placed in the root's own space, centred on it, and
// the dimming still covers the whole surface.
TEST_F(XFaderModalTest, CentredOnARootAwayFromTheCorner) {
  modal->close();
  root->set(40, 100, 920, 400);
  modal->show();
  EXPECT_TRUE(rectIs(*modal, 230, 42, 460, 316));
  const Underlay& dim = *modal->underlay;
  EXPECT_TRUE(rectIs(dim, -40, -100, 1000, 600));
}
