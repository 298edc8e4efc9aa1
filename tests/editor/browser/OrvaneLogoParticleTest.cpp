#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/browser/OrvaneLogo.h"
#include "framework/core/Helpers.h"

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
