#include "editor/panels/Modal.h"

#include <gtest/gtest.h>

#include "editor/panels/PanelTest.h"
#include "editor/panels/Underlay.h"
#include "editor/widgets/TFXButton.h"
#include "support/StreamCapture.h"

namespace {

using testsupport::PanelTest;
using testsupport::nearRgb;
using testsupport::rgba;
using testsupport::rectIs;

// An interactive layer that counts the touches it is given.
class Probe : public Layer {
 public:
  Probe(Graphics& g, float x, float y, float w, float h) : Layer(g, "probe") {
    set(x, y, w, h);
    interactive = true;
  }
  bool touchDown(float, float, int) override {
    ++downs;
    return true;
  }
  int downs = 0;
};

class ModalTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (HasFatalFailure()) return;
    behind = new Probe(g, 0, 0, 200, 100);
    root->addChild(behind);
    modal = new Modal(global, g);
    root->addChild(modal);
    panel = new Probe(g, 10, 10, 60, 30);  // a widget inside the panel
    panel->interactive = false;
    modal->addChild(panel);
    modal->set(40, 20, 0, 0);
    modal->modalDone = [this] { ++done; };
  }

  Probe* behind = nullptr;
  Modal* modal = nullptr;
  Probe* panel = nullptr;
  int done = 0;
};

TEST_F(ModalTest, StartsHiddenAndShowPutsTheUnderlayBehindItAboveEverythingElse) {
  EXPECT_FALSE(modal->visible);
  EXPECT_FALSE(modal->interactive);
  EXPECT_EQ(modal->underlay->getParent(), nullptr);
  root->addChild(new Layer(g, "added later"));

  modal->show();
  ASSERT_EQ(root->getNumChildren(), 4);
  EXPECT_EQ(root->getChild(2), modal->underlay);
  EXPECT_EQ(root->getChild(3), modal);
  EXPECT_TRUE(modal->visible && modal->interactive);
  Underlay& underlay = *modal->underlay;
  EXPECT_TRUE(underlay.visible && underlay.interactive && underlay.shown);
  EXPECT_EQ(underlay.fade, 0.0f);
  EXPECT_TRUE(rectIs(underlay, 0, 0, 200, 100));
  // Sized to its child: (10 + 60, 10 + 30).
  EXPECT_TRUE(rectIs(*modal, 40, 20, 70, 40));

  // A later show leaves the order alone.
  root->sendToFront(root->getChild(0));
  modal->close();
  modal->show();
  EXPECT_EQ(root->getLastChild(), behind);
}

TEST_F(ModalTest, TapOutsideClosesAtOnceAndTheDimmingFadesOutOverTenFrames) {
  modal->show();
  frames(10);
  EXPECT_FLOAT_EQ(modal->underlay->fade, 1.0f);
  frames(3);
  EXPECT_FLOAT_EQ(modal->underlay->fade, 1.0f);  // held at full dimming

  int fadedOut = 0;
  modal->underlay->underlayDone = [&] { ++fadedOut; };
  EXPECT_TRUE(down(150, 90));  // outside the panel
  up(150, 90);
  EXPECT_FALSE(modal->visible);
  EXPECT_FALSE(modal->interactive);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(behind->downs, 0);
  Underlay& underlay = *modal->underlay;
  EXPECT_FALSE(underlay.interactive);
  for (int frame = 1; frame <= 9; ++frame) {
    frames();
    EXPECT_NEAR(underlay.fade, 1.0f - 0.1f * static_cast<float>(frame), 1e-5) << frame;
    EXPECT_TRUE(underlay.visible) << frame;
  }
  frames();
  EXPECT_FALSE(underlay.visible);
  EXPECT_EQ(underlay.fade, 0.0f);
  EXPECT_EQ(fadedOut, 1);
  frames(5);
  EXPECT_EQ(fadedOut, 1);
  EXPECT_EQ(done, 1);

  // With the underlay gone, touches reach the layers behind again.
  EXPECT_TRUE(down(150, 90, 1));
  EXPECT_EQ(behind->downs, 1);
}

TEST_F(ModalTest, ShowingAgainWhileFadingOutRestartsTheFadeFromZero) {
  modal->show();
  frames(10);
  modal->close();
  frames(4);
  EXPECT_NEAR(modal->underlay->fade, 0.6f, 1e-5);
  modal->show();
  EXPECT_EQ(modal->underlay->fade, 0.0f);
  EXPECT_TRUE(modal->underlay->interactive);
  frames(2);
  EXPECT_NEAR(modal->underlay->fade, 0.2f, 1e-5);
}

TEST_F(ModalTest, IsSizedToItsChildrenInWholePixels) {
  panel->set(10, 10, 100, 50);
  modal->addChild(new Layer(g, "second"))->set(0, 80, 60, 20.7f);
  modal->set(12.8f, 7.5f, 1, 1);
  modal->sizeToContent();
  EXPECT_TRUE(rectIs(*modal, 12, 7, 110, 100));
}

TEST_F(ModalTest, TapsOnThePanelAreNeitherPassedOnNorClosing) {
  modal->show();
  EXPECT_TRUE(down(45, 25));  // panel area outside its child
  up(45, 25);
  EXPECT_TRUE(modal->visible);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(behind->downs, 0);

  panel->interactive = true;  // a child takes its own touches first
  EXPECT_TRUE(down(60, 40, 1));
  EXPECT_EQ(panel->downs, 1);
  EXPECT_TRUE(modal->visible);
}

TEST_F(ModalTest, APanelButtonClosesItLikeATapOutside) {
  auto* ok = new TFXButton(global, g, "OK");
  ok->set(0, 50, 100, 40);
  ok->onRelease = [this] { modal->close(); };
  modal->addChild(ok);
  modal->show();
  EXPECT_TRUE(rectIs(*modal, 40, 20, 100, 90));
  EXPECT_TRUE(down(90, 90));  // on the button
  EXPECT_TRUE(modal->visible);
  up(90, 90);
  EXPECT_FALSE(modal->visible);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(modal->underlay->interactive);
}

TEST_F(ModalTest, AnUnderlayWithoutCallbackSaysSoOnStandardOutputAndSwallowsTheTouch) {
  modal->show();
  modal->underlay->clicked = nullptr;
  std::string text;
  {
    testsupport::StreamCapture out(1);
    EXPECT_TRUE(down(150, 90));
    EXPECT_TRUE(down(150, 90, 1));
    text = out.text();
  }
  EXPECT_EQ(text, "ERROR: no clicked defined for this underlay\n"
                  "ERROR: no clicked defined for this underlay\n");
  EXPECT_EQ(behind->downs, 0);
  EXPECT_TRUE(modal->visible);
}

TEST_F(ModalTest, AModalDeletedByItsOwnCloseTakesItsUnderlayWithIt) {
  modal->show();
  modal->modalDone = [this] { delete modal; };
  EXPECT_TRUE(down(150, 90));
  EXPECT_EQ(root->getNumChildren(), 1);  // only the probe behind
  up(150, 90);
  EXPECT_TRUE(down(150, 90, 1));
  EXPECT_EQ(behind->downs, 1);
}

TEST_F(ModalTest, AModalNeverShownFreesItsUnderlay) {
  // Under the address sanitizer a leak here fails the run; the tree also
  // survives the modal leaving it before its first show.
  root->removeChild(modal);
  delete modal;
  EXPECT_EQ(root->getNumChildren(), 1);
}

TEST_F(ModalTest, AModalWhoseUnderlayWentWithAnotherTreeGetsANewOne) {
  modal->show();
  root->removeChild(modal);
  root.reset();  // deletes the underlay, which was in that tree
  EXPECT_EQ(modal->underlay, nullptr);
  root = std::make_unique<RootLayer>(g);
  root->set(0, 0, 200, 100);
  root->addChild(modal);
  modal->show();
  ASSERT_NE(modal->underlay, nullptr);
  EXPECT_EQ(modal->underlay->getParent(), root.get());
}

TEST_F(ModalTest, DrawsThePanelOverTheDimmedScreen) {
  behind->color = glm::vec4(1);  // a white screen behind the modal
  panel->color.a = 0;
  modal->show();
  for (int i = 0; i < 10; ++i) drawFrame();
  drawFrame();
  auto& px = pixels("modal");
  // Fully dimmed: white under black at alpha smootherstep(1) x 0.5 = 0.5.
  EXPECT_TRUE(nearRgb(px.at(190, 90), rgba(0.5f, 0.5f, 0.5f), 2));
  // Panel: the modal's rectangle grown by 2 x cornerRadius (20) on every
  // side, filled in bgColor with a white outline.
  const glm::vec4 bg = global.bgColor;
  EXPECT_TRUE(nearRgb(px.at(45, 25), rgba(bg.r, bg.g, bg.b)));
  EXPECT_TRUE(nearRgb(px.at(30, 40), rgba(bg.r, bg.g, bg.b)));  // 10 px outside the rectangle
  EXPECT_TRUE(nearRgb(px.at(20, 40), rgba(1, 1, 1), 40));      // its left edge
  EXPECT_TRUE(nearRgb(px.at(17, 40), rgba(0.5f, 0.5f, 0.5f), 2));
}

}  // namespace
