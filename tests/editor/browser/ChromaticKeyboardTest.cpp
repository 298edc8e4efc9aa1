#include "editor/browser/ChromaticKeyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"
#include "support/GLTest.h"
#include "support/StreamCapture.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::LogCapture;
using testsupport::Rgba;

namespace {

// What the keyboard reported, as "on 3" / "off 3".
struct NoteLog {
  std::vector<std::string> events;
  void bind(ChromaticKeyboard& keyboard) {
    keyboard.noteOn = [this](int n) { events.push_back("on " + std::to_string(n)); };
    keyboard.noteOff = [this](int n) { events.push_back("off " + std::to_string(n)); };
  }
};

using Events = std::vector<std::string>;

// Touches go through a root layer, as the event dispatcher hands them over.
class ChromaticKeyboardTouches : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard = new ChromaticKeyboard(g);
    root.addChild(keyboard);
    // Two octaves, 1400 wide: one white key is 100 pixels; black keys reach
    // down to y 20 + 0.67 x 300 = 221.
    keyboard->numOctaves = 2;
    keyboard->set(50, 20, 1400, 300);
    log.bind(*keyboard);
  }

  Graphics g;
  RootLayer root{g};
  ChromaticKeyboard* keyboard = nullptr;
  NoteLog log;
};

}  // namespace

// Worked numbers for three octaves on a keyboard 2100 wide (W = 100) at (0, 0)
// and 300 high: the black zone is y < 201.
TEST(ChromaticKeyboard, NoteUnderAPoint) {
  Graphics g;
  ChromaticKeyboard keyboard(g);
  keyboard.set(0, 0, 2100, 300);
  struct Case {
    float x, y;
    int note;
  };
  const Case cases[] = {
      {75, 250, 0},     // lower part: white C
      {75, 100, 1},     // upper part: the black key from 70 to 120
      {760, 100, 12},   // p 7.6, f 0.6: before the first black key of octave 1
      {775, 100, 13},   // on the first black key of octave 1
      {120, 100, 1},    // on its right edge
      {121, 100, 2},    // just past it: white D
      {350, 100, 5},    // between E and F there is no black key
      {420, 100, 6},    // F#: 3.7 .. 4.2
      {500, 100, 8},    // G#: 4.75 .. 5.25
      {600, 100, 10},   // A#: 5.8 .. 6.3
      {550, 250, 9},    // white A below the black keys' zone
      {2099, 250, 35},  // last white key, B of octave 2
      {2150, 250, 36},  // past the right end: notes go on
      {75, 200.9f, 1},  // just inside the black zone
      {75, 201, 0},     // its lower edge belongs to the white key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyboard.noteAt(c.x, c.y), c.note) << "at " << c.x << ", " << c.y;
  }
}

// Positions are in the parent space, like the keyboard's own rectangle.
TEST(ChromaticKeyboard, NoteUnderAPointOfAMovedKeyboard) {
  Graphics g;
  ChromaticKeyboard keyboard(g);
  keyboard.numOctaves = 2;
  keyboard.set(100, 50, 1400, 300);
  EXPECT_EQ(keyboard.noteAt(175, 300), 0);
  EXPECT_EQ(keyboard.noteAt(175, 150), 1);
  EXPECT_EQ(keyboard.noteAt(100 + 1399, 300), 23);
  EXPECT_EQ(keyboard.noteAt(100 + 700 + 75, 150), 13);
}

// A finger left of the keyboard (or any point with no sensible position)
// plays the first key instead of reading before the key tables.
TEST(ChromaticKeyboard, PointsLeftOfTheKeyboardPlayTheFirstKey) {
  Graphics g;
  ChromaticKeyboard keyboard(g);
  keyboard.set(0, 0, 2100, 300);
  EXPECT_EQ(keyboard.noteAt(-1, 250), 0);
  EXPECT_EQ(keyboard.noteAt(-650, 250), 0);
  EXPECT_EQ(keyboard.noteAt(-1e30f, 100), 0);
  EXPECT_EQ(keyboard.noteAt(std::nanf(""), 250), 0);
  // A keyboard without width or octaves answers with its first key too.
  keyboard.set(0, 0, 0, 300);
  EXPECT_EQ(keyboard.noteAt(0, 250), 0);
  keyboard.set(0, 0, 2100, 300);
  keyboard.numOctaves = 0;
  EXPECT_EQ(keyboard.noteAt(500, 250), 0);
  // Far right stays a finite note number.
  keyboard.numOctaves = 3;
  EXPECT_GT(keyboard.noteAt(1e30f, 250), 36);
}

TEST(ChromaticKeyboard, DefaultCallbacksLogAtDebugLevel) {
  Graphics g;
  ChromaticKeyboard keyboard(g);
  LogCapture capture;
  keyboard.noteOn(3);
  keyboard.noteOff(3);
  EXPECT_EQ(capture.text(), "[debug] note on\n[debug] note off\n");
}

TEST_F(ChromaticKeyboardTouches, PressAndReleaseOneKey) {
  EXPECT_TRUE(root._touchDown(50 + 150, 300, 0));  // white D
  EXPECT_EQ(g.focusedLayers[0], keyboard);
  EXPECT_EQ(keyboard->touchNotes.at(0), 2);
  root._touchUp(50 + 150, 300, 0);
  EXPECT_EQ(log.events, (Events{"on 2", "off 2"}));
  EXPECT_TRUE(keyboard->touchNotes.empty());
}

// Sliding from C to D: across the black key in the upper part, straight
// from white to white in the lower part. Moves within a key report nothing.
TEST_F(ChromaticKeyboardTouches, SlidingPlaysEachKeyInTurn) {
  root._touchDown(50 + 30, 100, 0);
  root._touchMoved(50 + 60, 100, 0);   // still C
  root._touchMoved(50 + 90, 100, 0);   // C#
  root._touchMoved(50 + 110, 100, 0);  // still C#
  root._touchMoved(50 + 150, 100, 0);  // D
  root._touchUp(50 + 150, 100, 0);
  EXPECT_EQ(log.events, (Events{"on 0", "off 0", "on 1", "off 1", "on 2", "off 2"}));

  log.events.clear();
  root._touchDown(50 + 30, 280, 1);
  root._touchMoved(50 + 90, 280, 1);
  root._touchMoved(50 + 150, 280, 1);
  root._touchUp(50 + 150, 280, 1);
  EXPECT_EQ(log.events, (Events{"on 0", "off 0", "on 2", "off 2"}));
}

// The owner of a touch keeps it wherever the finger goes: off the right end
// the notes go on past the last key, off the left end the first key stays.
TEST_F(ChromaticKeyboardTouches, SlidingOffEitherEnd) {
  root._touchDown(50 + 1350, 280, 0);   // B, note 23
  root._touchMoved(50 + 1450, 280, 0);  // past the end: C of a third octave
  root._touchMoved(10, 280, 0);         // left of the keyboard
  root._touchUp(10, 280, 0);
  EXPECT_EQ(log.events, (Events{"on 23", "off 23", "on 24", "off 24", "on 0", "off 0"}));
}

TEST_F(ChromaticKeyboardTouches, SeveralFingersEachHoldTheirOwnNote) {
  root._touchDown(50 + 50, 280, 0);    // C
  root._touchDown(50 + 450, 280, 1);   // G
  root._touchDown(50 + 1150, 280, 2);  // G of octave 1
  EXPECT_EQ(keyboard->touchNotes, (std::map<int, int>{{0, 0}, {1, 7}, {2, 19}}));
  root._touchMoved(50 + 550, 280, 1);  // A
  root._touchUp(50 + 50, 280, 0);
  root._touchUp(50 + 1150, 280, 2);
  root._touchUp(50 + 550, 280, 1);
  EXPECT_EQ(log.events,
            (Events{"on 0", "on 7", "on 19", "off 7", "on 9", "off 0", "off 19", "off 9"}));
  EXPECT_TRUE(keyboard->touchNotes.empty());
}

// Two fingers on one key: each reports its own on and off.
TEST_F(ChromaticKeyboardTouches, TwoFingersOnOneKey) {
  root._touchDown(50 + 400, 100, 0);
  root._touchDown(50 + 410, 110, 1);
  root._touchUp(50 + 400, 100, 0);
  EXPECT_EQ(keyboard->touchNotes, (std::map<int, int>{{1, 6}}));
  root._touchUp(50 + 410, 110, 1);
  EXPECT_EQ(log.events, (Events{"on 6", "on 6", "off 6", "off 6"}));
}

// A release of a touch the keyboard never saw reports nothing.
TEST_F(ChromaticKeyboardTouches, UnknownReleaseDoesNothing) {
  keyboard->touchUp(100, 100, 7);
  EXPECT_TRUE(log.events.empty());
}

namespace {

class ChromaticKeyboardDrawing : public GLTest {
 protected:
  static constexpr Rgba kWhite{255, 255, 255, 255};
  static constexpr Rgba kBlackKey{102, 102, 102, 255};
  static constexpr Rgba kPressed{255, 128, 128, 255};
  static constexpr Rgba kBackground{0, 0, 0, 255};
};

}  // namespace

// Two octaves on a 420 by 120 surface: white keys 30 wide, black keys 15
// wide and 0.67 x 120 = 80.4 high from y 2.
TEST_F(ChromaticKeyboardDrawing, KeysGapsAndHeldNotes) {
  resize(420, 120);
  RootLayer root(g);
  auto* keyboard = new ChromaticKeyboard(g);
  root.addChild(keyboard);
  keyboard->numOctaves = 2;
  keyboard->set(0, 0, 420, 120);
  keyboard->noteOn = keyboard->noteOff = [](int) {};
  root._touchDown(15, 110, 0);        // C held (lower part)
  root._touchDown(270, 40, 1);  // D# of octave 1: 210 + 1.8 W = 264 to 279
  root._draw();
  testsupport::GLSurface& px = pixels("chromatic-keyboard");

  struct Probe {
    int x, y;
    Rgba colour;
    const char* what;
  };
  const Probe probes[] = {
      {15, 110, kPressed, "held C"},
      {45, 110, kWhite, "D"},
      {28, 50, kBlackKey, "C#"},
      {60, 50, kBlackKey, "D# of octave 0"},
      {210 + 60, 50, kPressed, "held D# of octave 1"},
      {210 + 15, 110, kWhite, "C of octave 1"},
      {410, 110, kWhite, "last B"},
      {30, 110, kBackground, "gap between C and D"},
      {0, 60, kBackground, "left inset"},
      {45, 119, kBackground, "bottom inset"},
      {15, 95, kPressed, "C below the black key"},
      {20, 90, kPressed, "C below C#'s bottom edge"},
  };
  for (const Probe& p : probes) {
    EXPECT_LE(channelDistance(px.at(p.x, p.y), p.colour), 3) << p.what;
  }
  // The shadow darkens the top of the white keys and fades out by 0.1 of
  // the height: black at alpha 0.2 x (1 - 3 / 12) at y 3 over white.
  const Rgba top = px.at(45, 3);
  EXPECT_NEAR(top.r, 255 * (1 - 0.2 * 0.75), 4);
  EXPECT_LE(channelDistance(px.at(45, 13), kWhite), 3);

  // Two fingers on one key: it stays highlighted until the last one lifts.
  root._touchDown(45, 110, 2);
  root._touchDown(50, 100, 3);
  root._touchUp(45, 110, 2);
  root._draw();
  EXPECT_LE(channelDistance(pixels().at(45, 110), kPressed), 3);
  root._touchUp(50, 100, 3);
  root._draw();
  EXPECT_LE(channelDistance(pixels().at(45, 110), kWhite), 3);

  // The keyboard multiplies its colours by the current colour.
  g.clear(glm::vec4(0, 0, 0, 1));
  g.setColor(0.5f);
  root._touchUp(15, 110, 0);
  root._touchUp(270, 40, 1);
  root._draw();
  EXPECT_LE(channelDistance(pixels().at(15, 110), Rgba{128, 128, 128, 255}), 3);
}
