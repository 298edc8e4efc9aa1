/*
 * Tests a MidiIcon built from g alone. It starts not interactive, sized 32, with no mesh and zero
 * width. Once set and drawn it paints a white disc at alpha 0.3 that fills its rectangle, and it
 * follows the same tap rules as the cog.
 */
#include "editor/widgets/MidiIcon.h"

#include <gtest/gtest.h>

#include "editor/widgets/WidgetTest.h"

using testsupport::nearColour;
using testsupport::rgba;

class MidiIconTest : public testsupport::WidgetTest {};

TEST_F(MidiIconTest, IsBuiltNotInteractiveWithAThirtyTwoUnitDisc) {
  MidiIcon icon(g);
  EXPECT_FALSE(icon.interactive);
  EXPECT_EQ(icon.size, 32);
  EXPECT_FALSE(icon.vbo);
  EXPECT_EQ(icon.width, 0);
}

TEST_F(MidiIconTest, DrawsAWhiteDiscFillingTheLayerAtRestingAlpha) {
  MidiIcon icon(g);
  icon.set(50, 10, 40, 40);
  icon.draw();
  ASSERT_TRUE(icon.vbo);
  auto& p = pixels("midiicon");
  // White at alpha 0.3 blended over opaque black (alpha 0.3 x 0.3 + 0.7).
  EXPECT_TRUE(nearColour(p.at(70, 30), rgba(0.3f, 0.3f, 0.3f, 0.79f)));
  EXPECT_TRUE(nearColour(p.at(52, 30), rgba(0.3f, 0.3f, 0.3f, 0.79f)));  // near the left rim
  EXPECT_TRUE(nearColour(p.at(52, 12), rgba(0, 0, 0)));           // outside the disc
  EXPECT_TRUE(nearColour(p.at(47, 30), rgba(0, 0, 0)));
}

TEST_F(MidiIconTest, TapRulesMatchTheCog) {
  MidiIcon icon(g);
  icon.set(0, 0, 40, 40);
  icon.interactive = true;
  int taps = 0;
  icon.onTap = [&] { ++taps; };
  EXPECT_TRUE(icon.touchDown(20, 20, 0));
  EXPECT_TRUE(icon.animating);
  // A lift outside the 40 x 40 box ends the press without a tap, while (40, 40), the far corner,
  // still counts. A lift with no press adds nothing.
  icon.touchUp(60, 20, 0);
  EXPECT_EQ(taps, 0);
  icon.touchDown(20, 20, 1);
  icon.touchUp(40, 40, 1);
  EXPECT_EQ(taps, 1);
  icon.touchUp(20, 20, 1);
  EXPECT_EQ(taps, 1);
}
