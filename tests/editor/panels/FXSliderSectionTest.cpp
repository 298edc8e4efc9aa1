#include "editor/panels/FXSliderSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "editor/panels/FXSlider.h"
#include "editor/panels/PanelTest.h"
#include "editor/panels/SliderGrid.h"

namespace {

using testsupport::PanelEvent;
using testsupport::began;
using testsupport::edited;
using testsupport::ended;
using testsupport::nearRgb;
using testsupport::rgba;

// The section at (20, 30), 800 by 400, in an 840 by 460 screen. With
// Global::spacing 16 and eight columns each slider is (800 - 7 x 16) / 8 = 86
// wide and (400 - 16) / 2 = 192 high; slot i lies at column i mod 8 and row
// i / 8, 102 and 208 pixels apart.
class FXSliderSectionTest : public testsupport::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (HasFatalFailure()) return;
    resizeScreen(840, 460);
    section = new FXSliderSection(global, g, engine.fx, engine.settings);
    section->set(20, 30, 800, 400);
    root->addChild(section);
    section->doLayout();
    section->orderChanged = [this](const std::vector<int>& order) { orders.push_back(order); };
  }

  // Screen point on slot i's slider, `fromTop` of its height down.
  static glm::vec2 at(int slot, float fromTop) {
    return {20 + static_cast<float>(slot % 8) * 102 + 43,
            30 + static_cast<float>(slot / 8) * 208 + fromTop * 192};
  }
  bool downOn(int slot, float fromTop, int id = 0) {
    const glm::vec2 p = at(slot, fromTop);
    return down(p.x, p.y, id);
  }
  void moveOn(int slot, float fromTop, int id = 0) {
    const glm::vec2 p = at(slot, fromTop);
    move(p.x, p.y, id);
  }
  void upOn(int slot, float fromTop, int id = 0) {
    const glm::vec2 p = at(slot, fromTop);
    up(p.x, p.y, id);
  }
  void setHold(bool on) {
    for (FXSlider* slider : section->sliders) slider->hold = on;
  }

  FXSliderSection* section = nullptr;
  std::vector<std::vector<int>> orders;
};

TEST_F(FXSliderSectionTest, HoldsOneSliderPerEffectWithItsNameAndRestValue) {
  const char* names[16] = {"CRUSH",  "PITCH",   "COMB",   "RING",        "REVERB",  "STUTTER",
                           "GATE",   "FILTER",  "CUTTER", "REVERSE",     "DUB",     "TEMPO DELAY",
                           "TALKBOX", "VIBROFLANGE", "DIRTY", "COMPRESSOR"};
  ASSERT_EQ(section->sliders.size(), 16u);
  ASSERT_EQ(section->getNumChildren(), 1);
  EXPECT_EQ(section->getChild(0), section->grid);
  for (int i = 0; i < 16; ++i) {
    const FXSlider& slider = *section->sliders[static_cast<size_t>(i)];
    const bool bipolar = i == 1 || i == 7 || i == 13;  // PITCH, FILTER, VIBROFLANGE
    EXPECT_EQ(slider.name, names[i]);
    EXPECT_EQ(slider.index, i);
    EXPECT_EQ(slider.slot, i);
    EXPECT_EQ(slider.bipolar, bipolar) << names[i];
    EXPECT_EQ(section->centres[static_cast<size_t>(i)], bipolar ? 0.5f : 0.0f) << names[i];
    EXPECT_EQ(slider.steps, i == 5 ? 8 : 0) << names[i];
    EXPECT_TRUE(slider.interactive);
    EXPECT_TRUE(testsupport::rectIs(slider, static_cast<float>(i % 8) * 102,
                                    static_cast<float>(i / 8) * 208, 86, 192));
  }
  // A checkerboard in the first order: even slots of the first row accent.
  EXPECT_EQ(section->colors[0], global.accentColor);
  EXPECT_EQ(section->colors[1], global.highlightColor);
  EXPECT_EQ(section->colors[8], global.highlightColor);
  EXPECT_EQ(section->colors[9], global.accentColor);
}

struct FingerCase {
  const char* what;
  int slider;
  bool hold;
  float downAt;               // fraction of the height from the top
  std::vector<float> moves;   // likewise; outside 0..1 lies beyond the slider
  std::vector<PanelEvent> expected;
  float after;                // the amount once released
};

TEST_F(FXSliderSectionTest, FingerHeightSetsTheAmountAndReleaseSpringsBackUnlessHeld) {
  const std::vector<FingerCase> cases = {
      {"top edge, hold off", 0, false, 0, {},
       {began(0), edited(0, 0), edited(0, 1), edited(0, 0), ended(0)}, 0},
      {"bipolar at 75 % down", 1, false, 0.75f, {},
       {began(1), edited(1, 0.5f), edited(1, 0.25f), edited(1, 0.5f), ended(1)}, 0.5f},
      {"stutter quantised to eighths", 5, false, 0.3f, {0.94f},
       {began(5), edited(5, 0), edited(5, 0.75f), edited(5, 0), edited(5, 0), ended(5)}, 0},
      {"dragged beyond both ends", 3, false, 0.5f, {-0.5f, 1.5f},
       {began(3), edited(3, 0), edited(3, 0.5f), edited(3, 1), edited(3, 0), edited(3, 0), ended(3)},
       0},
      {"held: only the finger's values", 2, true, 0.25f, {0.4f},
       {began(2), edited(2, 0.75f), edited(2, 0.6f), ended(2)}, 0.6f},
      {"held bipolar left near the centre snaps", 7, true, 0.47f, {},
       {began(7), edited(7, 0.53f), edited(7, 0.5f), ended(7)}, 0.5f},
      {"held bipolar a little further stays", 13, true, 0.45f, {},
       {began(13), edited(13, 0.55f), ended(13)}, 0.55f},
  };
  for (const FingerCase& c : cases) {
    SCOPED_TRACE(c.what);
    journal.clear();
    setHold(c.hold);
    EXPECT_TRUE(downOn(c.slider, c.downAt));
    for (float m : c.moves) moveOn(c.slider, m);
    upOn(c.slider, 0.5f);
    EXPECT_EQ(journal, c.expected);
    EXPECT_NEAR(scene().values[c.slider], c.after, 1e-4);
    EXPECT_FALSE(touched(c.slider));
  }
}

TEST_F(FXSliderSectionTest, AMoveWritesTheCurrentSceneWhileHostWritesWaitForTheRelease) {
  engine.settings.preset.currScene = 3;
  downOn(4, 0.2f);  // REVERB
  EXPECT_TRUE(touched(4));
  EXPECT_FALSE(touched(3));
  EXPECT_NEAR(engine.settings.preset.scenes[3].values[4], 0.8f, 1e-5);
  EXPECT_EQ(engine.settings.preset.scenes[0].values[4], 0.0f);

  engine.setParameter(4, 0.1f);  // the host, while the finger is down
  EXPECT_NEAR(engine.settings.preset.scenes[3].values[4], 0.8f, 1e-5);
  moveOn(4, 0.6f);
  EXPECT_NEAR(engine.settings.preset.scenes[3].values[4], 0.4f, 1e-5);

  upOn(4, 0.6f);
  EXPECT_FALSE(touched(4));
  engine.setParameter(4, 0.1f);
  engine.adoptPending();  // the next block takes it up
  EXPECT_NEAR(engine.settings.preset.scenes[3].values[4], 0.1f, 1e-6);
}

TEST_F(FXSliderSectionTest, TwoFingersOnOneSliderEndTheGestureWithTheFingerThatCameLast) {
  for (bool lastLiftsFirst : {false, true}) {
    SCOPED_TRACE(lastLiftsFirst ? "last finger lifts first" : "first finger lifts first");
    journal.clear();
    downOn(10, 0.5f, 1);
    downOn(10, 0.3f, 2);
    EXPECT_EQ(count(PanelEvent::Begin, 10), 2);
    upOn(10, 0.5f, lastLiftsFirst ? 2 : 1);
    EXPECT_EQ(count(PanelEvent::End, 10), lastLiftsFirst ? 1 : 0);
    upOn(10, 0.5f, lastLiftsFirst ? 1 : 2);
    EXPECT_EQ(count(PanelEvent::End, 10), 1);
    EXPECT_FALSE(touched(10));
    EXPECT_EQ(section->sliders[10]->gestureTouchId, -1);
  }
}

TEST_F(FXSliderSectionTest, InReorderModeTheGridMovesSlidersAndReportsTheNewOrder) {
  section->grid->setReordering(true);
  for (FXSlider* slider : section->sliders) EXPECT_FALSE(slider->interactive);
  EXPECT_TRUE(downOn(0, 0.5f));
  moveOn(1, 0.5f);  // over slot 1: CRUSH and PITCH swap
  moveOn(2, 0.5f);  // on over slot 2
  upOn(2, 0.5f);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(scene().values[0], 0.0f);
  std::vector<int> first = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  std::vector<int> second = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0], first);
  EXPECT_EQ(orders[1], second);
  EXPECT_EQ(section->sliders[0]->slot, 2);
  // The colour stays with the effect; the slot marks are collected for the
  // next draw.
  root->_draw();
  EXPECT_FALSE(section->grid->drawer.isEmpty());
  root->_draw();

  section->grid->setReordering(false);
  for (FXSlider* slider : section->sliders) EXPECT_TRUE(slider->interactive);
  frames(40);  // CRUSH eases into slot 2
  EXPECT_NEAR(section->sliders[0]->x, 204, 0.5);
  downOn(2, 0);
  EXPECT_EQ(journal.front(), began(0));
}

TEST_F(FXSliderSectionTest, FacesSinkInTwoFramesAndTheWiggleFadesInTenFrames) {
  FXSlider& crush = *section->sliders[0];
  FXSlider& pitch = *section->sliders[1];
  frames();
  EXPECT_EQ(crush.press, 0.0f);
  // A raised face sits up and left of its resting place by the shadow offset.
  EXPECT_EQ(section->shadowOffsets[0], glm::vec2(43, 96));
  EXPECT_EQ(section->faceOffsets[0], glm::vec2(38, 91));

  downOn(0, 1.0f);  // amount 0, but a finger is on it
  frames();
  EXPECT_EQ(crush.press, 0.5f);
  frames();
  EXPECT_EQ(crush.press, 1.0f);
  EXPECT_EQ(section->faceOffsets[0], section->shadowOffsets[0]);
  upOn(0, 1.0f);
  frames(2);
  EXPECT_EQ(crush.press, 0.0f);

  scene().values[1] = 0.53f;  // within 0.04 of a bipolar rest: still at rest
  frames(2);
  EXPECT_EQ(pitch.press, 0.0f);
  scene().values[1] = 0.45f;
  frames(2);
  EXPECT_EQ(pitch.press, 1.0f);
  EXPECT_EQ(section->amounts[1], 0.45f);

  section->grid->setReordering(true);
  frames(5);
  EXPECT_NEAR(section->wiggle, 0.5f, 1e-5);
  frames(5);
  EXPECT_EQ(section->wiggle, 1.0f);
  section->grid->setReordering(false);
  frames(9);
  EXPECT_GT(section->wiggle, 0.0f);
  frames();
  EXPECT_EQ(section->wiggle, 0.0f);
  frames(3);
  EXPECT_EQ(section->wiggle, 0.0f);  // never below, so no leftover wiggle

  // In and out along the quadratic ease.
  EXPECT_EQ(FXSliderSection::easeWiggle(0), 0.0f);
  EXPECT_FLOAT_EQ(FXSliderSection::easeWiggle(0.25f), 0.125f);
  EXPECT_FLOAT_EQ(FXSliderSection::easeWiggle(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(FXSliderSection::easeWiggle(0.75f), 0.875f);
  EXPECT_FLOAT_EQ(FXSliderSection::easeWiggle(1), 1.0f);
}

TEST_F(FXSliderSectionTest, CoordinatesThatAreNotNumbersLeaveTheAmountAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  downOn(0, 0.5f);
  journal.clear();
  move(nan, nan);
  move(at(0, 0.5f).x, nan);
  EXPECT_TRUE(journal.empty());
  EXPECT_NEAR(scene().values[0], 0.5f, 1e-6);

  // Straight into the slider, as a faulty caller might.
  FXSlider& comb = *section->sliders[2];
  comb.hold = true;
  g.focusedLayers[5] = &comb;
  comb.touchDown(nan, nan, 5);
  EXPECT_EQ(journal, (std::vector<PanelEvent>{began(2)}));
  EXPECT_EQ(scene().values[2], 0.0f);
}

TEST_F(FXSliderSectionTest, ACallerThatDrivesASliderDirectlyGetsTheSameRoad) {
  FXSlider& ring = *section->sliders[3];
  ring.touchDown(0, 48, 9);  // a quarter down in grid space
  frames();                  // the tree knows nothing of touch 9: not lost
  ring.touchMoved(0, 96, 9);
  ring.touchUp(0, 96, 9);
  EXPECT_EQ(journal, (std::vector<PanelEvent>{began(3), edited(3, 0), edited(3, 0.75f),
                                              edited(3, 0.5f), edited(3, 0), ended(3)}));
}

TEST_F(FXSliderSectionTest, AGestureWhoseTouchIsLostEndsExactlyOnce) {
  // A touch id that comes back on another slider while the first still holds
  // it (its release was lost).
  setHold(true);
  downOn(3, 0.5f, 7);
  downOn(4, 0.5f, 7);
  frames();
  EXPECT_EQ(count(PanelEvent::End, 3), 1);
  EXPECT_FALSE(touched(3));
  EXPECT_TRUE(touched(4));
  EXPECT_NEAR(scene().values[3], 0.5f, 1e-6);  // held: keeps its value
  upOn(4, 0.5f, 7);
  frames();
  EXPECT_EQ(count(PanelEvent::End, 3), 1);
  EXPECT_EQ(count(PanelEvent::End, 4), 1);

  // The section is hidden under the finger: released at the next frame, the
  // rest of the touch ignored.
  setHold(false);
  journal.clear();
  downOn(0, 0.25f, 1);
  section->visible = false;
  frames();
  EXPECT_EQ(journal, (std::vector<PanelEvent>{began(0), edited(0, 0), edited(0, 0.75f),
                                              edited(0, 0), ended(0)}));
  moveOn(0, 0.1f, 1);
  upOn(0, 0.1f, 1);
  frames();
  EXPECT_EQ(journal.size(), 5u);
  EXPECT_FALSE(touched(0));

  // Hidden and its release arrives before the next frame.
  section->visible = true;
  journal.clear();
  downOn(1, 0.25f, 2);
  section->visible = false;
  upOn(1, 0.25f, 2);
  frames();
  EXPECT_EQ(count(PanelEvent::End, 1), 1);
  EXPECT_FALSE(touched(1));

  // Deleted under the finger.
  section->visible = true;
  journal.clear();
  downOn(6, 0.5f, 3);
  delete section;
  section = nullptr;
  EXPECT_EQ(count(PanelEvent::End, 6), 1);
  EXPECT_FALSE(touched(6));
  up(0, 0, 3);
  frames();
  EXPECT_EQ(count(PanelEvent::End, 6), 1);
}

TEST_F(FXSliderSectionTest, AReleaseOfATouchThatWentDownElsewhereChangesNothing) {
  scene().values[2] = 0.8f;  // kept from a held scene while hold is now off
  EXPECT_FALSE(down(5, 5, 4));  // the margin outside the section: no owner
  move(at(2, 0.5f).x, at(2, 0.5f).y, 4);  // slides over COMB
  up(at(2, 0.5f).x, at(2, 0.5f).y, 4);
  EXPECT_TRUE(journal.empty());
  EXPECT_FLOAT_EQ(scene().values[2], 0.8f);
}

TEST_F(FXSliderSectionTest, DrawsEachSliderBandBetweenRestAndAmount) {
  const glm::vec4 bg = global.bgColor;
  g.clear(bg);
  scene().values[0] = 1;     // CRUSH: the whole height in accent
  scene().values[1] = 1;     // PITCH: from the centre up, in highlight
  scene().values[9] = 0.5f;  // REVERSE, second row, accent: the lower half
  frames(2);                 // faces of moved sliders sink flat
  root->_draw();
  auto& px = pixels("slider-section");
  auto probe = [&](int slot, float fromTop) {
    const glm::vec2 p = at(slot, fromTop);
    return px.at(static_cast<int>(p.x) + 28, static_cast<int>(p.y));
  };
  const glm::vec4 accent = global.accentColor;
  const glm::vec4 highlight = global.highlightColor;
  const auto white70 = rgba(0.7f * bg.r, 0.7f * bg.g, 0.7f * bg.b);  // black at alpha 0.3
  EXPECT_TRUE(nearRgb(probe(0, 0.2f), rgba(accent.r, accent.g, accent.b)));
  EXPECT_TRUE(nearRgb(probe(0, 0.8f), rgba(accent.r, accent.g, accent.b)));
  EXPECT_TRUE(nearRgb(probe(1, 0.2f), rgba(highlight.r, highlight.g, highlight.b)));
  EXPECT_TRUE(nearRgb(probe(1, 0.8f), white70));
  EXPECT_TRUE(nearRgb(probe(9, 0.2f), white70));
  EXPECT_TRUE(nearRgb(probe(9, 0.8f), rgba(accent.r, accent.g, accent.b)));
  // At rest and raised: the face 5 pixels up and left, empty.
  EXPECT_TRUE(nearRgb(probe(2, 0.5f), white70));
  // Between the sliders nothing is drawn.
  EXPECT_TRUE(nearRgb(px.at(20 + 86 + 8, 30 + 96), rgba(bg.r, bg.g, bg.b)));
}

}  // namespace
