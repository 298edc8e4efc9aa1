/*
 * Tests a PresetsSection, a tappable box that shows the current preset name. It receives names
 * through presetNameChanged on global and keeps both the full name and a displayName. The
 * displayName is shortened behind dots to fit the width less 16, and name changes stop reaching
 * the section once it is destroyed. A touch down inside sets pressed, which draws the background
 * in the accent colour. A lift inside by the same touch id calls onTap.
 */
#include "editor/widgets/PresetsSection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/widgets/WidgetTest.h"

using testsupport::nearColour;
using testsupport::rgba;

class PresetsSectionTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Made after WidgetTest::SetUp, and held by pointer so a test can destroy it early.
    section = std::make_unique<PresetsSection>(global, g);
    section->set(20, 20, 160, 50);
    section->onTap = [this] { ++taps; };
  }
  std::unique_ptr<PresetsSection> section;
  int taps = 0;
};

TEST_F(PresetsSectionTest, ShowsDefaultUntilANameArrives) {
  PresetsSection fresh(global, g);
  EXPECT_EQ(fresh.width, 200);
  EXPECT_EQ(fresh.height, 50);
  EXPECT_TRUE(fresh.interactive);
  EXPECT_EQ(fresh.presetName, "default");
  EXPECT_EQ(fresh.displayName, "default");
  EXPECT_FALSE(fresh.pressed);
}

TEST_F(PresetsSectionTest, NameChangesArriveThroughGlobal) {
  ASSERT_TRUE(global.presetNameChanged);
  global.presetNameChanged("Dub Siren");
  EXPECT_EQ(section->presetName, "Dub Siren");
  EXPECT_EQ(section->displayName, "Dub Siren");  // narrower than 144
}

TEST_F(PresetsSectionTest, LongNamesLoseBytesFromTheEndBehindThreeDots) {
  // The box is 160 wide and 16 of that stays free, leaving 144 for the text.
  const float room = 160 - 16;
  const std::string name = "An extremely long preset name that cannot fit";
  ASSERT_GE(global.font.getWidth(name), room);
  global.presetNameChanged(name);
  const std::string& shown = section->displayName;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  const std::string kept = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
  EXPECT_LT(global.font.getWidth(shown), room);
  // One more byte back would have fitted too: the rule stops at the first fit.
  const std::string longer = name.substr(0, kept.size() + 1) + "...";
  EXPECT_GE(global.font.getWidth(longer), room);
}

TEST_F(PresetsSectionTest, ShorteningStopsAtTheDotsAloneAndNeverAtShortNames) {
  struct Case {
    float width;
    std::string name;
    std::string shown;
  };
  // Width 10 leaves no room even for the dots, yet the dots alone are as short as it gets. Names
  // of three bytes or fewer are shown unchanged.
  const Case cases[] = {
      {10, "WIDE NAME", "..."},  // no room at all: dots alone
      {10, "abc", "abc"},        // under four bytes: never shortened
      {10, "", ""},
      {10, "abcd", "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    section->width = c.width;
    global.presetNameChanged(c.name);
    EXPECT_EQ(section->displayName, c.shown);
  }
}

TEST_F(PresetsSectionTest, MultiByteCharactersAreNeverCutInTwo) {
  // At 90 wide only 74 remain, too few for any of these names, so each is shortened.
  section->width = 90;
  // Each "é" is two bytes, each "音" three.
  for (const std::string name : {"ééééééééééééééééééééé", "音音音音音音音音音音音音音音", "aé音aé音aé音aé音aé音"}) {
    global.presetNameChanged(name);
    const std::string& shown = section->displayName;
    ASSERT_GE(shown.size(), 3u);
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
    // The kept bytes end on a character boundary.
    EXPECT_TRUE(kept.size() == name.size() || (static_cast<unsigned char>(name[kept.size()]) & 0xC0) != 0x80)
        << shown;
  }
}

TEST_F(PresetsSectionTest, TapInsideOpensTheBrowserAndSlidingOffDoesNot) {
  EXPECT_TRUE(section->touchDown(100, 40, 0));
  EXPECT_TRUE(section->pressed);
  EXPECT_FALSE(section->vbo);
  // (100, 40) lands inside the 20..180 by 20..70 box. pressed is set, but no mesh exists yet.
  section->touchUp(180, 70, 0);  // the far corner counts as inside
  EXPECT_EQ(taps, 1);
  section->touchDown(100, 40, 1);
  // x 181 is one past the right edge, so this lift only clears pressed.
  section->touchUp(181, 40, 1);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(section->pressed);
  section->touchUp(100, 40, 1);  // no press
  section->touchDown(100, 40, 2);
  // A lift from id 3 does not end id 2's press; only id 2's own lift taps.
  section->touchUp(100, 40, 3);  // another finger
  EXPECT_EQ(taps, 1);
  section->touchUp(100, 40, 2);
  EXPECT_EQ(taps, 2);
  // With onTap cleared, a tap must pass without calling anything.
  section->onTap = nullptr;
  section->touchDown(100, 40, 0);
  section->touchUp(100, 40, 0);
}

TEST_F(PresetsSectionTest, BackgroundIsDarkAtRestAndAccentWhilePressed) {
  // The red clear colour lets the half-transparent black background show as dark red.
  g.clear(glm::vec4(1, 0, 0, 1));
  g.setColor(1);
  section->draw();
  auto& idle = pixels("presetssection-idle");
  // Black at alpha 0.5 over red (alpha 0.5 x 0.5 + 0.5).
  EXPECT_TRUE(nearColour(idle.at(30, 60), rgba(0.5f, 0, 0, 0.75f)));
  EXPECT_TRUE(nearColour(idle.at(20, 45), rgba(1, 1, 1)));  // outline
  section->touchDown(100, 40, 0);
  section->draw();
  const glm::vec4 a = global.accentColor;
  EXPECT_TRUE(nearColour(pixels("presetssection-pressed").at(30, 60), rgba(a.r, a.g, a.b)));
  // A lift far outside ends the press, so the next draw is dark again.
  section->touchUp(300, 300, 0);
  g.clear(glm::vec4(1, 0, 0, 1));
  section->draw();
  EXPECT_TRUE(nearColour(pixels().at(30, 60), rgba(0.5f, 0, 0, 0.75f)));
}

TEST_F(PresetsSectionTest, NameChangesAfterTheSectionIsGoneDoNothing) {
  // The section is gone before the name changes, and the call through global must not reach it.
  section.reset();
  global.presetNameChanged("after");
  SUCCEED();
}
