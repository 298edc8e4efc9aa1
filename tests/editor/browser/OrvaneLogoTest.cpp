#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/Global.h"
#include "editor/browser/OrvaneLogo.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"
#include "support/GLTest.h"
#include "support/TempDataFolder.h"
#include "support/StreamCapture.h"
#include "support/ScopedEnvironmentVariable.h"

using testsupport::GLTest;
using testsupport::Rgba;

using Particle = OrvaneLogo::Particle;

// Colours and speed are drawn once, speed first, then red, green and blue.
TEST(OrvaneLogoParticle, ConstructionDrawsSpeedThenColour) {
  std::srand(1234);
  const float speed = randf(0.1f, 1.5f);
  const float r = randf(0.5f, 1), g = randf(0.5f, 1), b = randf(0.5f, 1);
  std::srand(1234);
  Particle p;
  EXPECT_EQ(p.speed, speed);
  EXPECT_EQ(p.color, glm::vec4(r, g, b, 0.5f));
  EXPECT_EQ(p.angle, 0);
  EXPECT_EQ(p.distance, 100);
}

// A reset keeps colour and speed, takes its angle from the index alone and
// draws a new distance 350 r^7.
TEST(OrvaneLogoParticle, ResetDependsOnTheIndexAndOneDraw) {
  Particle p;
  const glm::vec4 colour = p.color;
  const float speed = p.speed;
  p.prevPos = {5, 6};
  for (int index : {0, 1, 7, 1039}) {
    std::srand(99 + index);
    const float r = randf(0, 1);
    std::srand(99 + index);
    p.reset(index);
    EXPECT_EQ(p.prevPos, glm::vec2(0, 0));
    EXPECT_FLOAT_EQ(p.angle, static_cast<float>(std::sin(double(index)) * 1000));
    EXPECT_NEAR(p.distance, 350 * std::pow(double(r), 7), 1e-4);
    EXPECT_EQ(p.color, colour);
    EXPECT_EQ(p.speed, speed);
  }
}

TEST(OrvaneLogoParticle, StepDrawsAStreakAlongTheMotion) {
  Particle p;
  p.speed = 0.5f;
  p.angle = 0.25f;
  p.distance = 200;
  p.reset(0);  // angle sin(0) x 1000 = 0, prevPos at the centre
  p.distance = 200;
  std::vector<glm::vec2> verts;
  std::vector<glm::vec4> colours;

  // x = 0: everything at the centre, fully transparent.
  p.step(0, verts, colours);
  ASSERT_EQ(verts.size(), 3u);
  ASSERT_EQ(colours.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(verts[i], glm::vec2(0, 0));
    EXPECT_EQ(colours[i].a, 0);
  }

  // x = 0.5: theta = 0.5 x 4 x 0.5 = 1 radian, P = 100 (cos 1, sin 1); the
  // last movement d is P itself.
  p.step(0.5f, verts, colours);
  const double px = 100 * std::cos(1.0), py = 100 * std::sin(1.0);
  ASSERT_EQ(verts.size(), 6u);
  EXPECT_NEAR(verts[3].x, px, 1e-3);
  EXPECT_NEAR(verts[3].y, py, 1e-3);
  EXPECT_NEAR(verts[4].x, px - 2 * px + 0.5 * py, 1e-3);
  EXPECT_NEAR(verts[4].y, py - 2 * py - 0.5 * px, 1e-3);
  EXPECT_NEAR(verts[5].x, px - 2 * px - 0.5 * py, 1e-3);
  EXPECT_NEAR(verts[5].y, py - 2 * py + 0.5 * px, 1e-3);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(colours[i].a, 0.5f);
  EXPECT_EQ(p.color.a, 0.5f);

  // x = 1: theta 2, P = 200 (cos 2, sin 2); the streak trails by twice the
  // movement since the last step.
  p.step(1, verts, colours);
  const double qx = 200 * std::cos(2.0), qy = 200 * std::sin(2.0);
  const double dx = qx - px, dy = qy - py;
  EXPECT_NEAR(verts[6].x, qx, 1e-3);
  EXPECT_NEAR(verts[6].y, qy, 1e-3);
  EXPECT_NEAR(verts[7].x, qx - 2 * dx + 0.5 * dy, 1e-3);
  EXPECT_NEAR(verts[8].y, qy - 2 * dy + 0.5 * dx, 1e-3);
  EXPECT_EQ(p.prevPos, verts[6]);
}

namespace {

// A logo whose artwork tells orientation and size apart: a 300 by 300
// document (60 by 60 pixels at the logo's scale 0.1) with a red square in
// its top-left quadrant. The logo is 60 wide, centred at (100, 100) of a
// 200 by 200 surface, so one icon unit is one pixel.
class OrvaneLogoDrawing : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (HasFatalFailure()) return;
    resize(200, 200);
    data.add("orvane-logo.svg",
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 300\" width=\"300\" "
             "height=\"300\"><rect x=\"0\" y=\"0\" width=\"150\" height=\"150\" fill=\"#ff0000\"/></svg>");
    logo = new OrvaneLogo(global, g);
    root.addChild(logo);
    logo->set(70, 70, 60, 60);
  }

  // Draws frames until the logo is at `frame` (after a tap at frame 0), then
  // draws that frame on a cleared surface and reads it back.
  testsupport::GLSurface& drawFrame(int frame, const std::string& artifact = "") {
    while (logo->animFrame >= 0 && logo->animFrame < frame) root._draw();
    g.clear(glm::vec4(0, 0, 0, 1));
    root._draw();
    return pixels(artifact);
  }

  // The red pixels' farthest distance from the centre and the mean position
  // of the red pixels.
  struct RedArea {
    double reach = 0;
    double meanX = 0, meanY = 0;
    int count = 0;
  };
  static RedArea redArea(const testsupport::GLSurface& px) {
    RedArea area;
    for (int y = 0; y < px.height(); ++y) {
      for (int x = 0; x < px.width(); ++x) {
        const Rgba c = px.at(x, y);
        if (c.r < 128 || c.g > 60 || c.b > 60) continue;
        area.reach = std::max(area.reach, std::hypot(x + 0.5 - 100, y + 0.5 - 100));
        area.meanX += x + 0.5;
        area.meanY += y + 0.5;
        ++area.count;
      }
    }
    if (area.count > 0) {
      area.meanX /= area.count;
      area.meanY /= area.count;
    }
    return area;
  }

  testsupport::TempDataFolder data;
  Global global;
  RootLayer root{g};
  OrvaneLogo* logo = nullptr;
};

}  // namespace

TEST_F(OrvaneLogoDrawing, IdleLogoFillsTheLayerWidth) {
  ASSERT_EQ(logo->logoSize, glm::vec2(60, 60));
  EXPECT_EQ(logo->particles.size(), 1040u);
  EXPECT_EQ(logo->animFrame, -1);
  const RedArea idle = redArea(drawFrame(0));
  // The red quadrant covers 70..100 on both axes.
  EXPECT_NEAR(idle.count, 900, 40);
  EXPECT_NEAR(idle.meanX, 85, 0.5);
  EXPECT_NEAR(idle.meanY, 85, 0.5);
  EXPECT_EQ(logo->animFrame, -1);
}

// The spin and swell of the first 28 frames, without the streaks. Rotation
// smootherstep(m) x 2 pi and size 1 + smootherstep(g), with m = frame / 28
// and g rising to 1 at m = 0.7 and falling back to 0 at m = 1.
TEST_F(OrvaneLogoDrawing, SpinsOnceWhileSwellingToTwiceItsSize) {
  const double farCorner = 30 * std::sqrt(2.0);
  EXPECT_TRUE(root._touchDown(100, 100, 0));
  EXPECT_EQ(g.focusedLayers[0], logo);
  root._touchUp(100, 100, 0);
  logo->particles.clear();

  // Frame 0: normal size, no rotation.
  RedArea area = redArea(drawFrame(0));
  EXPECT_NEAR(area.meanX, 85, 0.5);
  EXPECT_NEAR(area.meanY, 85, 0.5);
  EXPECT_NEAR(area.reach, farCorner, 1.5);

  // Frame 14: m = 0.5, half a turn; g = 0.5 / 0.7, size 1 + 0.8551.
  area = redArea(drawFrame(14));
  const double half = 1 + 0.855102;
  EXPECT_NEAR(area.meanX, 100 + 15 * half, 1);
  EXPECT_NEAR(area.meanY, 100 + 15 * half, 1);
  EXPECT_NEAR(area.reach, farCorner * half, 1.5);

  // Frame 20: m = 5 / 7, g = (1 - m) / 0.3 = 0.952, almost twice the size.
  area = redArea(drawFrame(20, "orvane-logo-frame-20"));
  const double swollen = 1 + 0.996701;
  EXPECT_NEAR(area.reach, farCorner * swollen, 1.5);
  EXPECT_NEAR(area.count, 900 * swollen * swollen, 120);

  // Frame 28 and later: a whole turn, back at normal size and orientation.
  for (int frame : {28, 60}) {
    area = redArea(drawFrame(frame));
    EXPECT_NEAR(area.meanX, 85, 0.5) << frame;
    EXPECT_NEAR(area.meanY, 85, 0.5) << frame;
    EXPECT_NEAR(area.reach, farCorner, 1.5) << frame;
  }
}

// Frames 0 to 140 are drawn (141 in all); the next draw is idle again.
TEST_F(OrvaneLogoDrawing, BurstLastsOneHundredAndFortyOneFrames) {
  logo->touchDown(100, 100, 0);
  int drawn = 0;
  while (logo->animFrame >= 0 && drawn < 1000) {
    EXPECT_EQ(logo->animFrame, drawn);
    root._draw();
    ++drawn;
  }
  EXPECT_EQ(drawn, 141);
  EXPECT_EQ(logo->animFrame, -1);
}

// Drawn at half the step rate (two 1/60 s steps between draws, as in a host
// whose idle calls come 30 times a second) the burst lasts as long: it moves
// two frames a draw.
TEST_F(OrvaneLogoDrawing, BurstLastsAsLongAtAHalfDrawingRate) {
  logo->touchDown(100, 100, 0);
  int steps = 0;
  while (logo->animFrame >= 0 && steps < 1000) {
    root._update();
    root._update();
    steps += 2;
    EXPECT_EQ(logo->animFrame, steps - 2);
    root._draw();
  }
  EXPECT_EQ(steps, 142);  // 71 draws cover frames 0 to 140
}

// The streaks: invisible at frame 0, spread around the logo during the
// burst, gone with it.
TEST_F(OrvaneLogoDrawing, StreaksFlyOutAndVanishWhenTheBurstEnds) {
  auto litOutsideLogo = [](const testsupport::GLSurface& px) {
    int lit = 0;
    for (int y = 0; y < px.height(); ++y)
      for (int x = 0; x < px.width(); ++x) {
        if (x >= 68 && x <= 132 && y >= 68 && y <= 132) continue;
        const Rgba c = px.at(x, y);
        if (c.r > 20 || c.g > 20 || c.b > 20) ++lit;
      }
    return lit;
  };
  std::srand(5);
  logo->touchDown(100, 100, 0);
  EXPECT_EQ(litOutsideLogo(drawFrame(0)), 0);
  EXPECT_GT(litOutsideLogo(drawFrame(30, "orvane-logo-streaks")), 200);
  // Each streak is twice its last movement long, so they shrink as the
  // eased progress comes to rest; the last frame is drawn, then none.
  drawFrame(140);
  ASSERT_EQ(logo->animFrame, -1);
  EXPECT_EQ(litOutsideLogo(drawFrame(0)), 0);
}

// A second tap restarts the burst from frame 0 with new distances along the
// same directions.
TEST_F(OrvaneLogoDrawing, SecondTapRestartsTheBurst) {
  logo->touchDown(100, 100, 0);
  for (int i = 0; i < 50; ++i) root._draw();
  ASSERT_EQ(logo->animFrame, 50);
  std::vector<OrvaneLogo::Particle> before = logo->particles;
  logo->touchDown(100, 100, 1);
  EXPECT_EQ(logo->animFrame, 0);
  int sameDistance = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(logo->particles[i].angle, before[i].angle);
    EXPECT_EQ(logo->particles[i].speed, before[i].speed);
    EXPECT_EQ(logo->particles[i].prevPos, glm::vec2(0, 0));
    if (logo->particles[i].distance == before[i].distance) ++sameDistance;
  }
  EXPECT_LT(sameDistance, 20);
}

// A logo file that cannot be read leaves an empty icon: drawing and bursts
// still run, without a scale by zero.
TEST_F(OrvaneLogoDrawing, MissingArtworkDrawsNothingOfTheIcon) {
  testsupport::TempDataFolder empty;
  OrvaneLogo* missing = nullptr;
  {
    testsupport::LogCapture quiet;
    missing = new OrvaneLogo(global, g);
  }
  root.addChild(missing);
  missing->set(0, 0, 60, 60);
  EXPECT_EQ(missing->logoSize, glm::vec2(0, 0));
  missing->touchDown(10, 10, 0);
  testsupport::LogCapture capture;
  for (int i = 0; i < 141; ++i) missing->draw();
  EXPECT_EQ(missing->animFrame, -1);
  EXPECT_EQ(capture.text(), "");
}

// The shipped artwork, for a person to look at.
class OrvaneLogoArtwork : public GLTest {
 protected:
  testsupport::ScopedEnvironmentVariable dataDir{"TARVOFX_DATA_DIR",
                                                 std::string(TARVO_BINARY_DIR) + "/data"};
};

TEST_F(OrvaneLogoArtwork, BurstOfTheShippedLogo) {
  resize(400, 400);
  Global global;
  RootLayer root(g);
  auto* logo = new OrvaneLogo(global, g);
  root.addChild(logo);
  logo->set(140, 140, 120, 120);
  ASSERT_GT(logo->logoSize.x, 0);
  root._draw();
  pixels("orvane-logo");
  std::srand(11);
  logo->touchDown(200, 200, 0);
  for (int i = 0; i < 40; ++i) root._draw();
  g.clear(glm::vec4(0, 0, 0, 1));
  root._draw();
  int x0, y0, x1, y1;
  ASSERT_TRUE(pixels("orvane-logo-burst").litBounds(Rgba{0, 0, 0, 255}, 10, x0, y0, x1, y1));
  // The streaks reach well beyond the 120-pixel logo.
  EXPECT_GT(x1 - x0, 200);
}
