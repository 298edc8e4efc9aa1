/*
 * Drives a TFXSlider through its value callbacks or a bound atomic, touch gestures, per-frame
 * colour easing, drawing and layout. The fixture places a -36 to +6 dB slider at x 150, y 10, 40
 * by 210 on a 200 by 240 surface and logs every began, set and ended callback in events, so tests
 * check both the value and the order of calls. Finger height maps linearly to a value from 1 at
 * the top to 0 at the bottom, and the text shows min + (max - min) v in dB, with 0 shown as -inf
 * dB.
 */
#include "editor/widgets/TFXSlider.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/WidgetTest.h"
#include "framework/graphics/Vbo.h"

using testsupport::near;
using testsupport::nearColour;
using testsupport::pixelBounds;
using testsupport::Rgba;
using testsupport::rgba;

class TFXSliderTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    resize(200, 240);
    slider = std::make_unique<TFXSlider>(global, g, "VOLUME", -36.0f, 6.0f);
    slider->set(150, 10, 40, 210);
    slider->getValue = [this] { return volume; };
    // std::to_string prints six decimals, so a value of 0.5 is logged as "set 0.500000".
    slider->setValue = [this](float v) {
      volume = v;
      events.push_back("set " + std::to_string(v));
    };
    slider->onTouchBegan = [this] { events.push_back("began"); };
    slider->onTouchEnded = [this] { events.push_back("ended"); };
  }

  std::unique_ptr<TFXSlider> slider;
  // The default lies just under 0 dB: -36 + 42 x 0.857 = -0.006, printed as "-0.0 dB".
  float volume = 0.857f;
  std::vector<std::string> events;
};

TEST_F(TFXSliderTest, IsAnInteractiveLayerNamedAfterItsLabel) {
  EXPECT_EQ(slider->name, "VOLUME");
  EXPECT_TRUE(slider->interactive);
  EXPECT_EQ(slider->min, -36);
  EXPECT_EQ(slider->max, 6);
  EXPECT_EQ(slider->levelColor, global.highlightColor);
  // With no bound value and, later, no callbacks, the slider has nothing to read or write; the
  // NONE slider below must still run through touches and drawing.
  EXPECT_EQ(slider->boundValue, nullptr);
  EXPECT_FALSE(slider->touching);
}

TEST_F(TFXSliderTest, DecibelTextOfTheVolumeRange) {
  struct Case {
    float v;
    const char* text;
  };
  // db = -36 + 42 v.
  const Case cases[] = {
      {0, "-inf dB"},     {0.5f, "-15.0 dB"}, {1, "+6.0 dB"},
      {0.857f, "-0.0 dB"},  // the default scene volume, a hair below 0 dB
      {0.25f, "-25.5 dB"}, {0.9f, "+1.8 dB"}, {1.0f / 42, "-35.0 dB"},
  };
  // For example, 0.25 gives -36 + 10.5 = -25.5 dB, and 1/42 gives -35.0 dB.
  for (const Case& c : cases) EXPECT_EQ(slider->dbText(c.v), c.text) << c.v;
  TFXSlider plain(global, g, "LEVEL", 0, 10);
  EXPECT_EQ(plain.dbText(0), "-inf dB");
  // The mapping uses the slider's own range: 0 + 10 x 0.5 = +5.0 dB.
  EXPECT_EQ(plain.dbText(0.5f), "+5.0 dB");
}

TEST_F(TFXSliderTest, FingerHeightSetsTheValueFromTheTouchDownOn) {
  // Top edge y 10, height 210.
  struct Case {
    float y;
    float v;
  };
  // v = (220 - y) / 210 clamped to 0..1: y 62.5 gives 157.5 / 210 = 0.75, y 115 gives 0.5, and y
  // -50 and 900 clamp to 1 and 0.
  const Case cases[] = {{-50, 1}, {10, 1}, {62.5f, 0.75f}, {115, 0.5f}, {220, 0}, {900, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    events.clear();
    EXPECT_TRUE(slider->touchDown(170, c.y, 0));
    EXPECT_FLOAT_EQ(volume, c.v);
    EXPECT_EQ(events.front(), "began");
    // A touch down sends began and then exactly one set.
    EXPECT_EQ(events.size(), 2u);
    // A move to y 115 sets 0.5 even with x far outside the slider.
    slider->touchMoved(-1000, 115, 0);  // x plays no part
    EXPECT_FLOAT_EQ(volume, 0.5f);
    // Lifting the finger ends the gesture without taking a value from its y.
    slider->touchUp(0, c.y, 0);
    EXPECT_EQ(events.back(), "ended");
    EXPECT_FLOAT_EQ(volume, 0.5f);  // stays where the finger left it
    EXPECT_FALSE(slider->touching);
  }
}

TEST_F(TFXSliderTest, EveryGestureIsFramedAndOnlyItsOwnTouchCounts) {
  // With no gesture under way, a release or a move sends nothing.
  slider->touchUp(170, 100, 0);  // a release with no touch down
  slider->touchMoved(170, 100, 0);
  EXPECT_TRUE(events.empty());
  slider->touchDown(170, 115, 4);
  // Touch 4 owns the gesture, so moves and releases of touch 9 change neither the value nor
  // touching.
  slider->touchMoved(170, 10, 9);  // another finger passing over
  slider->touchUp(170, 10, 9);
  EXPECT_TRUE(slider->touching);
  EXPECT_FLOAT_EQ(volume, 0.5f);
  slider->touchUp(170, 10, 4);
  // The only set comes from the touch down at y 115.
  EXPECT_EQ(events, (std::vector<std::string>{"began", "set 0.500000", "ended"}));
}

TEST_F(TFXSliderTest, PointsThatAreNotNumbersAndAFlatSliderLeaveTheValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN or infinite y still frames the gesture with began and ended but sets no value.
  slider->touchDown(170, nan, 0);
  slider->touchMoved(170, std::numeric_limits<float>::infinity(), 0);
  EXPECT_FLOAT_EQ(volume, 0.857f);
  slider->touchUp(170, nan, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
  // A zero height leaves no range to map a finger into, so the value is left alone.
  slider->height = 0;
  slider->touchDown(170, 10, 1);
  EXPECT_FLOAT_EQ(volume, 0.857f);
  slider->touchUp(170, 10, 1);
}

TEST_F(TFXSliderTest, BoundValueIsReadAndWrittenWhenNoCallbacksAreSet) {
  std::atomic<float> bound{0.2f};
  TFXSlider s(global, g, "LEVEL", -36, 6);
  s.set(10, 0, 20, 100);
  s.boundValue = &bound;
  // In a slider at y 0 of height 100, y 25 gives (100 - 25) / 100 = 0.75, written to the atomic
  // because no setValue is set.
  s.touchDown(20, 25, 0);
  EXPECT_FLOAT_EQ(bound.load(), 0.75f);
  s.touchUp(20, 25, 0);
  s.draw();  // reads the bound value

  TFXSlider none(global, g, "NONE", -36, 6);  // no value at all
  none.set(10, 0, 20, 100);
  none.touchDown(20, 25, 0);
  none.draw();
  none.touchUp(20, 25, 0);
}

TEST_F(TFXSliderTest, BandColourEasesATenthOfTheWayEachFrame) {
  // A frame as the frame step runs it: the update, then the drawing.
  auto frame = [](TFXSlider& s) {
    s.update();
    s.draw();
  };
  // At 0.5 the level is -15 dB, so levelColor eases from the highlight towards the accent by a
  // tenth of the remaining gap each frame.
  volume = 0.5f;  // below 0 dB: towards the accent
  const glm::vec4 h = global.highlightColor, a = global.accentColor;
  frame(*slider);
  EXPECT_TRUE(near(slider->levelColor, h * 0.9f + a * 0.1f, 1e-5f));
  frame(*slider);
  EXPECT_TRUE(near(slider->levelColor, h * 0.81f + a * 0.19f, 1e-5f));
  // After 62 frames 0.9^62, about 0.0015, of the gap remains, within the 3e-3 tolerance.
  for (int i = 0; i < 60; ++i) frame(*slider);  // 0.9^62 of the gap is left
  EXPECT_TRUE(near(slider->levelColor, a, 3e-3f));
  slider->levelColor = a;
  volume = 0.9f;  // +1.8 dB: towards the highlight
  frame(*slider);
  EXPECT_TRUE(near(slider->levelColor, a * 0.9f + h * 0.1f, 1e-4f));

  TFXSlider plain(global, g, "LEVEL", 0, 1);
  plain.set(0, 0, 20, 100);
  float v = 0.1f;
  plain.getValue = [&] { return v; };
  // The 0..1 slider at 0.1 reads +0.1 dB, at or above 0, so its colour stays at the highlight.
  frame(plain);
  EXPECT_EQ(plain.levelColor, h);
}

TEST_F(TFXSliderTest, BodyShowsTheBandUpToTheValueAndDarkensAboveIt) {
  volume = 0.25f;
  slider->levelColor = global.accentColor;  // already settled
  g.clear(glm::vec4(0.5f, 0.5f, 0.5f, 1));
  slider->draw();
  auto& p = pixels("tfxslider-idle");
  const glm::vec4 c = slider->levelColor;
  // The band covers the bottom quarter: y 167.5 to 220.
  EXPECT_TRUE(nearColour(p.at(155, 215), rgba(c.r, c.g, c.b)));
  EXPECT_TRUE(nearColour(p.at(155, 170), rgba(c.r, c.g, c.b)));
  // Above it black at alpha 0.5 over the grey surface.
  const Rgba dark = rgba(0.25f, 0.25f, 0.25f, 0.75f);
  EXPECT_TRUE(nearColour(p.at(155, 164), dark, 4));
  EXPECT_TRUE(nearColour(p.at(155, 40), dark, 4));
  // x 150 is the slider's left edge, where the white outline lies.
  EXPECT_TRUE(nearColour(p.at(150, 115), rgba(1, 1, 1)));  // the outline
  // No 0 dB line and no bubble without a finger.
  EXPECT_TRUE(nearColour(p.at(155, 40), p.at(155, 50)));
  int x0, y0, x1, y1;
  // Nothing bright left of the slider means no value bubble is drawn.
  EXPECT_FALSE(pixelBounds(p, 0, 0, 140, 239, [](Rgba q) { return q.r > 200; }, x0, y0, x1, y1));
  // The label stands upright in the middle of the body.
  ASSERT_TRUE(pixelBounds(p, 152, 12, 188, 218, [](Rgba q) { return q.r > 200 && q.g > 200 && q.b > 200; },
                          x0, y0, x1, y1));
  // A text box taller than it is wide shows that the label is turned upright.
  EXPECT_GT(y1 - y0, x1 - x0);
  EXPECT_NEAR((y0 + y1) / 2.0, 115, 3);
  EXPECT_NEAR((x0 + x1) / 2.0, 170, 3);
}

TEST_F(TFXSliderTest, WhileTouchedItShowsTheZeroDecibelLineAndTheValueBubble) {
  slider->levelColor = global.accentColor;
  slider->touchDown(170, 115, 0);  // v = 0.5, -15.0 dB
  slider->draw();
  auto& p = pixels("tfxslider-touched");
  // 0 dB lies 6 / 42 of the height below the top: y = 10 + 30 = 40.
  EXPECT_TRUE(nearColour(p.at(160, 40), rgba(1, 1, 1)));
  EXPECT_FALSE(nearColour(p.at(160, 37), rgba(1, 1, 1)));
  EXPECT_FALSE(nearColour(p.at(160, 43), rgba(1, 1, 1)));
  // The bubble: centred on x = 150 + 20 - 5 x 21 = 65, level with the value
  // (y = 115), white, the text in the highlight colour, a pointer on its
  // right towards the slider.
  const glm::vec2 dims = global.font.getDims("-15.0 dB");
  // The bubble reaches 8 pixels past the text on each side.
  const float left = 65 - dims.x / 2 - 8, right = 65 + dims.x / 2 + 8;
  const float top = 115 - dims.y / 2 - 8, bottom = 115 + dims.y / 2 + 8;
  EXPECT_TRUE(nearColour(p.at(int(left) + 2, int(top) + 2), rgba(1, 1, 1)));
  EXPECT_TRUE(nearColour(p.at(int(right) - 2, int(bottom) - 2), rgba(1, 1, 1)));
  // Left of the bubble the black clear shows, while right of it the pointer is white; at the
  // bubble's top row the pointer is already gone.
  EXPECT_TRUE(nearColour(p.at(int(left) - 3, 115), rgba(0, 0, 0)));
  EXPECT_TRUE(nearColour(p.at(int(right) + 3, 115), rgba(1, 1, 1)));  // the pointer
  EXPECT_TRUE(nearColour(p.at(int(right) + 3, int(top) + 1), rgba(0, 0, 0)));
  int x0, y0, x1, y1;
  const glm::vec4 h = global.highlightColor;
  // Highlight-coloured pixels left of the slider belong to the bubble text, so their centre must
  // match the bubble's.
  ASSERT_TRUE(pixelBounds(p, 0, 0, 140, 239,
                          [&](Rgba q) { return testsupport::channelDistance(q, rgba(h.r, h.g, h.b)) < 40; },
                          x0, y0, x1, y1));
  EXPECT_NEAR((x0 + x1) / 2.0, 65, 3);
  EXPECT_NEAR((y0 + y1) / 2.0, 115, 3);
}

TEST_F(TFXSliderTest, MeshesFollowALayoutPass) {
  slider->doLayout();
  ASSERT_TRUE(slider->outlineVbo && slider->fillVbo);
  // The outline mesh carries per-vertex colours, while the fill carries a texture coordinate per
  // vertex and no colours.
  EXPECT_GT(slider->outlineVbo->numColors, 0u);
  EXPECT_EQ(slider->fillVbo->numColors, 0u);
  EXPECT_EQ(slider->fillVbo->numTexCoords, slider->fillVbo->numVerts);
  // With any set, boundsOf spans every vertex; the fill covers (x, y, x + width, y + height), here
  // 150..190 by 10..220.
  EXPECT_TRUE(near(testsupport::boundsOf(*slider->fillVbo, glm::vec4(0), true),
                   glm::vec4(150, 10, 190, 220), 0.05f));
  // A new layout pass after set rebuilds the fill for the new bounds.
  slider->set(0, 0, 30, 60);
  slider->doLayout();
  EXPECT_TRUE(near(testsupport::boundsOf(*slider->fillVbo, glm::vec4(0), true), glm::vec4(0, 0, 30, 60),
                   0.05f));
}
