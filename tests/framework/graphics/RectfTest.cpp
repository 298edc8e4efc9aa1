/*
 * Checks Rectf's inclusive inside test, its normalising of negative sizes, and inset, centring and
 * growth.
 */
#include "framework/graphics/Rectf.h"

#include <gtest/gtest.h>

TEST(Rectf, EdgesCountAsInsideAndNegativeSizesAreNormalised) {
  const Rectf r(10, 20, 30, 40);
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {{10, 20, true},  {40, 60, true},  {40, 20, true},   {25, 30, true},
               {9.99f, 30, false}, {40.01f, 30, false}, {25, 60.01f, false}};
  // The edges x 10 and 40 and y 20 and 60 all count as inside.
  for (const Case& c : cases) EXPECT_EQ(r.inside(c.x, c.y), c.inside) << c.x << "," << c.y;

  // A negative width or height spans back from the corner: x 10 to 40, y 20 to 60 again.
  const Rectf flipped(40, 60, -30, -40);
  EXPECT_TRUE(flipped.inside(glm::vec2(10, 20)));
  EXPECT_TRUE(flipped.inside(glm::vec2(25, 30)));
  EXPECT_FALSE(flipped.inside(glm::vec2(41, 30)));
}

TEST(Rectf, InsetSetAndCentre) {
  Rectf r(0, 0, 100, 50);
  r.inset(5);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.width, 90);
  // inset(5) took 5 off each side; inset(5, 10) then moves y from 5 to 15 and cuts the height from
  // 40 to 20.
  r.inset(5, 10);
  EXPECT_EQ(r.y, 15);
  EXPECT_EQ(r.height, 20);
  r.setFromCentre(50, 50, 20, 10);
  EXPECT_EQ(r.x, 40);
  EXPECT_EQ(r.y, 45);
  Rectf s;
  s.set(r);
  EXPECT_EQ(s.width, 20);
  s.set(1, 2, 3, 4);
  EXPECT_EQ(s.height, 4);
}

TEST(Rectf, GrowToIncludeNormalises) {
  Rectf r(10, 10, -10, -10);  // 0..10 both ways
  r.growToInclude(glm::vec2(20, 5));
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.height, 10);
  r.growToInclude(glm::vec2(-5, 15));
  EXPECT_EQ(r.x, -5);
  EXPECT_EQ(r.width, 25);
  EXPECT_EQ(r.height, 15);
}
