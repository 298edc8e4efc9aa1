/*
 * Tests drive a TFXButton, a captioned face raised above a grey shadow outline that sits flat in
 * the accent while pressed or, as a toggle, while on. For a plain button touchDown reports
 * onPress. A toggle instead calls onToggle(true) if it was off, and reports nothing if it was on.
 * The matching touchUp reports onRelease wherever the finger lifts, after onToggle(false) if that
 * press found the toggle on. doLayout rebuilds the face mesh, and draw does too once dirty is set,
 * while the caption follows the state at every draw. A disabled button refuses touches and draws
 * only an outline with a dimmed caption.
 */
#include "editor/widgets/TFXButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/widgets/WidgetTest.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/RootLayer.h"

using testsupport::boundsOf;
using testsupport::hasColour;
using testsupport::near;
using testsupport::nearColour;
using testsupport::pixelBounds;
using testsupport::Rgba;
using testsupport::rgba;

namespace {

// Records what a button reports, in order.
struct ButtonEvents {
  // The events in the order the callbacks ran.
  std::vector<std::string> list;
  void wire(TFXButton& b) {
    b.onPress = [this] { list.push_back("press"); };
    b.onRelease = [this] { list.push_back("release"); };
    b.onToggle = [this](bool on) { list.push_back(on ? "on" : "off"); };
  }
  // Hands back the events so far and leaves the list empty for the next step.
  std::vector<std::string> take() { return std::exchange(list, {}); }
};

using List = std::vector<std::string>;

}  // namespace

class TFXButtonTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // A 200 x 120 target around the 150 x 80 button at (20, 20), whose rectangle is x 20..170 and
    // y 20..100.
    resize(200, 120);
    button.set(20, 20, 150, 80);
  }

  // The raised face's fill: half the background colour, opaque.
  glm::vec4 raisedFill() const {
    const glm::vec4 bg = global.bgColor;
    return glm::vec4(bg.r * 0.5f, bg.g * 0.5f, bg.b * 0.5f, 1);
  }

  // The caption's lit box (red channel above half) inside the face, clear of
  // its rounded corners.
  glm::vec2 captionCentre() {
    auto& p = pixels();
    int x0, y0, x1, y1;
    EXPECT_TRUE(pixelBounds(p, 32, 32, 150, 88, [](Rgba c) { return c.r > 128; }, x0, y0, x1, y1));
    return glm::vec2((x0 + x1) / 2.0f, (y0 + y1) / 2.0f);
  }

  TFXButton button{global, g, "PLAY"};
};

TEST_F(TFXButtonTest, StartsAsARaisedPlainButton) {
  EXPECT_EQ(button.name, "");
  EXPECT_TRUE(button.interactive);
  // A fresh button keeps the default 150 x 80 size and white text, with every state flag clear.
  TFXButton fresh(global, g, "XY");
  EXPECT_EQ(fresh.width, 150);
  EXPECT_EQ(fresh.height, 80);
  EXPECT_EQ(fresh.text, "XY");
  EXPECT_EQ(fresh.textColor, glm::vec4(1, 1, 1, 1));
  EXPECT_FALSE(fresh.on || fresh.isToggle || fresh.dirty || fresh.pressed || fresh.turnedOn);
  EXPECT_TRUE(fresh.enabled);
  EXPECT_FALSE(fresh.vbo);
}

TEST_F(TFXButtonTest, PlainButtonPressesOnTouchDownAndReleasesWhereverTheFingerLifts) {
  ButtonEvents e;
  e.wire(button);
  EXPECT_TRUE(button.touchDown(30, 30, 0));
  EXPECT_EQ(e.take(), (List{"press"}));
  EXPECT_TRUE(button.pressed);
  button.touchUp(500, -40, 0);  // far outside
  EXPECT_EQ(e.take(), (List{"release"}));
  EXPECT_FALSE(button.pressed);
  button.touchUp(30, 30, 0);  // a second release without a press
  EXPECT_TRUE(e.take().empty());
}

TEST_F(TFXButtonTest, ToggleSwitchesOnAsTheFingerGoesDownAndOffWhenALaterPressLifts) {
  ButtonEvents e;
  e.wire(button);
  button.isToggle = true;
  struct Step {
    bool down;
    List events;
    bool on;
  };
  // Downs and ups alternate with id 3. The lift at (400, 400), far outside, still ends each press.
  const Step steps[] = {
      {true, {"on"}, true},      {false, {"release"}, true},         // first press
      {true, {}, true},          {false, {"off", "release"}, false},  // second press
      {true, {"on"}, true},      {false, {"release"}, true},         // and again
  };
  // Numbers the steps in the trace so a failure names its step.
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    if (s.down) {
      EXPECT_TRUE(button.touchDown(90, 60, 3));
    } else {
      button.touchUp(400, 400, 3);
    }
    EXPECT_EQ(e.take(), s.events);
    EXPECT_EQ(button.on, s.on);
  }
}

TEST_F(TFXButtonTest, CallbacksThatAreNotSetAreSkipped) {
  // One plain press, then two toggle presses with no callbacks set. The second toggle press
  // switches the button off again.
  button.touchDown(30, 30, 0);
  button.touchUp(30, 30, 0);
  button.isToggle = true;
  button.touchDown(30, 30, 0);
  button.touchUp(30, 30, 0);
  button.touchDown(30, 30, 0);
  button.touchUp(30, 30, 0);
  EXPECT_FALSE(button.on);
}

TEST_F(TFXButtonTest, OnlyTheTouchThatPressedReleasesTheButton) {
  ButtonEvents e;
  e.wire(button);
  button.touchDown(30, 30, 1);
  e.take();
  // A touch that went down elsewhere, with no owner, lifts: its release
  // reaches every layer.
  button.touchUp(30, 30, 2);
  EXPECT_TRUE(e.take().empty());
  EXPECT_TRUE(button.pressed);
  button.touchUp(30, 30, 1);
  EXPECT_EQ(e.take(), (List{"release"}));
}

namespace {
// A layer that takes every touch down and counts them, to show where a refused touch ends up.
struct Catcher : Layer {
  explicit Catcher(Graphics& g) : Layer(g, "catcher") { interactive = true; }
  bool touchDown(float, float, int) override {
    ++downs;
    return true;
  }
  int downs = 0;
};
}  // namespace

TEST_F(TFXButtonTest, DisabledButtonRefusesTheTouchSoItReachesTheLayerBelow) {
  RootLayer root(g);
  root.set(0, 0, 200, 120);
  // The catcher covers the whole root, under the button added after it.
  auto* below = new Catcher(g);
  below->set(0, 0, 200, 120);
  root.addChild(below);
  auto* b = new TFXButton(global, g, "OFF");
  b->set(20, 20, 150, 80);
  ButtonEvents e;
  e.wire(*b);
  root.addChild(b);
  b->enabled = false;
  // With the button disabled the touch falls through to the catcher, and the button stays
  // unpressed.
  EXPECT_TRUE(root._touchDown(50, 50, 0));
  EXPECT_EQ(below->downs, 1);
  EXPECT_FALSE(b->pressed);
  root._touchUp(50, 50, 0);
  EXPECT_TRUE(e.take().empty());
  b->enabled = true;
  // Enabled again, the button takes the touch and the catcher's count stays at 1.
  EXPECT_TRUE(root._touchDown(50, 50, 1));
  EXPECT_EQ(below->downs, 1);
  EXPECT_EQ(e.take(), (List{"press"}));
  root._touchUp(300, 300, 1);
  EXPECT_EQ(e.take(), (List{"release"}));
}

TEST_F(TFXButtonTest, FaceMeshShowsTheRaisedPressedAndDisabledLooks) {
  // Shadow offset 5, stroke weight 2: outlines reach 1 beyond their rectangle.
  const glm::vec4 grey(0.5f, 0.5f, 0.5f, 1), white(1), accent = global.accentColor;
  struct Case {
    const char* name;
    bool pressed, isToggle, on, enabled;
    bool raised;
    bool filled;
  };
  // raised means the face is lifted 5 up and left above the grey shadow outline, which is every
  // case but pressed and toggle on. filled means enabled.
  const Case cases[] = {
      {"idle", false, false, false, true, true, true},
      {"pressed", true, false, false, true, false, true},
      {"toggle on", false, true, true, true, false, true},
      {"toggle off", false, true, false, true, true, true},
      {"disabled", false, false, false, false, true, false},
      {"disabled and on", false, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button.pressed = c.pressed;
    button.isToggle = c.isToggle;
    button.on = c.on;
    button.enabled = c.enabled;
    // doLayout rebuilds the mesh from the state just set.
    button.doLayout();
    ASSERT_TRUE(button.vbo);
    const Vbo& v = *button.vbo;
    const float lift = c.raised ? 5 : 0;
    // The white face outline covers 20..170 by 20..100 plus 1 on each side, moved up and left by
    // the lift.
    EXPECT_TRUE(near(boundsOf(v, white), glm::vec4(19 - lift, 19 - lift, 171 - lift, 101 - lift), 0.05f));
    EXPECT_EQ(hasColour(v, grey), c.raised);
    if (c.raised) {
      // The grey shadow outline stays on the button's own rectangle.
      EXPECT_TRUE(near(boundsOf(v, grey), glm::vec4(19, 19, 171, 101), 0.05f));
    }
    // (Arcs end a hundredth of a pixel short of the straight edges.)
    const glm::vec4 face = c.raised ? raisedFill() : accent;
    EXPECT_EQ(hasColour(v, face), c.filled);
    if (c.filled) {
      EXPECT_TRUE(near(boundsOf(v, face), glm::vec4(20 - lift, 20 - lift, 170 - lift, 100 - lift), 0.05f));
    }
    // The fill of the other look never appears.
    EXPECT_EQ(hasColour(v, c.raised ? accent : raisedFill()), false);
  }
}

TEST_F(TFXButtonTest, IdleFaceStandsAboveItsShadowAndPressedFaceSitsFlatInTheAccent) {
  const glm::vec4 f = raisedFill(), a = global.accentColor;
  // Idle, the face spans x 15..165 and y 15..95. So (17, 60) is fill, x 165 its outline, x 168
  // background, x 170 the grey shadow outline, and y 98 lies below the face.
  button.draw();
  auto& idle = pixels("tfxbutton-idle");
  EXPECT_TRUE(nearColour(idle.at(17, 60), rgba(f.r, f.g, f.b)));    // face, moved up-left
  EXPECT_TRUE(nearColour(idle.at(165, 60), rgba(1, 1, 1)));         // face outline
  EXPECT_TRUE(nearColour(idle.at(168, 60), rgba(0, 0, 0)));         // gap over the background
  EXPECT_TRUE(nearColour(idle.at(170, 60), rgba(0.5f, 0.5f, 0.5f)));  // grey shadow outline
  EXPECT_TRUE(nearColour(idle.at(95, 98), rgba(0, 0, 0)));          // below the face
  const glm::vec2 raisedCaption = captionCentre();

  // Pressing lays the face flat on 20..170 by 20..100 in the accent. (17, 60) becomes background,
  // and the outline moves to x 170 and y 100.
  button.touchDown(90, 60, 0);
  g.clear(glm::vec4(0, 0, 0, 1));
  button.draw();
  auto& down = pixels("tfxbutton-pressed");
  EXPECT_TRUE(nearColour(down.at(17, 60), rgba(0, 0, 0)));
  EXPECT_TRUE(nearColour(down.at(22, 60), rgba(a.r, a.g, a.b)));
  EXPECT_TRUE(nearColour(down.at(168, 60), rgba(a.r, a.g, a.b)));
  EXPECT_TRUE(nearColour(down.at(170, 60), rgba(1, 1, 1)));
  EXPECT_TRUE(nearColour(down.at(95, 100), rgba(1, 1, 1)));
  const glm::vec2 pressedCaption = captionCentre();
  // The caption sits on the face: centred on (95, 60), lifted by 5 when raised.
  EXPECT_NEAR(pressedCaption.x, 95, 3);
  EXPECT_NEAR(pressedCaption.y, 60, 3);
  EXPECT_NEAR(pressedCaption.x - raisedCaption.x, 5, 1);
  EXPECT_NEAR(pressedCaption.y - raisedCaption.y, 5, 1);
}

TEST_F(TFXButtonTest, OwnerSwitchingOnWithoutDirtyMovesTheCaptionAtOnceAndTheFaceLater) {
  button.isToggle = true;
  button.draw();
  const glm::vec2 raisedCaption = captionCentre();
  // Setting on directly, without dirty, leaves the old raised mesh in place.
  button.on = true;
  g.clear(glm::vec4(0, 0, 0, 1));
  button.draw();
  auto& p = pixels();
  EXPECT_TRUE(nearColour(p.at(170, 60), rgba(0.5f, 0.5f, 0.5f)));  // still the raised face
  const glm::vec2 onCaption = captionCentre();
  EXPECT_NEAR(onCaption.x - raisedCaption.x, 5, 1);
  // Once dirty is set, draw rebuilds the face in the accent and clears the flag.
  button.dirty = true;
  g.clear(glm::vec4(0, 0, 0, 1));
  button.draw();
  EXPECT_FALSE(button.dirty);
  const glm::vec4 a = global.accentColor;
  EXPECT_TRUE(nearColour(pixels().at(168, 60), rgba(a.r, a.g, a.b)));
}

TEST_F(TFXButtonTest, DisabledButtonHasAnOutlineButNoFillAndADimmedCaption) {
  button.enabled = false;
  // dirty makes draw rebuild the face for the disabled look.
  button.dirty = true;
  button.draw();
  auto& p = pixels("tfxbutton-disabled");
  EXPECT_TRUE(nearColour(p.at(17, 60), rgba(0, 0, 0)));
  EXPECT_TRUE(nearColour(p.at(165, 60), rgba(1, 1, 1)));
  // The brightest red inside the outline is the caption, drawn white at half alpha.
  int brightest = 0;
  for (int y = 22; y < 88; ++y)
    for (int x = 22; x < 158; ++x) brightest = std::max<int>(brightest, p.at(x, y).r);
  EXPECT_NEAR(brightest, 128, 4);  // white at alpha 0.5 over black
}

TEST_F(TFXButtonTest, TextColourAppliesWhileEnabled) {
  button.textColor = glm::vec4(1, 0, 0, 1);
  button.draw();
  auto& p = pixels();
  int x0, y0, x1, y1;
  // The red caption is found and no green pixel is, so no part of the caption stays white.
  EXPECT_TRUE(pixelBounds(p, 22, 22, 158, 88, [](Rgba c) { return c.r > 200 && c.g < 60; }, x0, y0,
                          x1, y1));
  EXPECT_FALSE(pixelBounds(p, 22, 22, 158, 88, [](Rgba c) { return c.g > 200; }, x0, y0, x1, y1));
}
