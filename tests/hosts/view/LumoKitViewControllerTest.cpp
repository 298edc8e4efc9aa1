/*
 * Tests the view controller against a recording app and the fixture's graphics and system: each
 * test gets a fresh app built on g and a controller built on that app, whose view starts with 100
 * by 50 bounds. The app records what reaches it as strings in calls, so the tests compare those
 * lists after resizes, pauses, ticks and frames. Dialogs go through the process's shared
 * AlertHost, which the tests answer by key events and taps. frame() draws one frame, and the log
 * is captured around it and around teardown so expected messages stay out of the output.
 */
#include "hosts/view/LumoKitViewController.h"

#include "framework/ui/EventDispatcher.h"
#include "hosts/view/LumoKitView.h"
#include "platform/app/AlertHost.h"
#include "platform/app/Application.h"
#include "platform/app/RenderContext.h"
#include "support/ViewHostTest.h"
#include "support/StreamCapture.h"

using testsupport::RecordingApp;

namespace {

using Calls = std::vector<std::string>;

class LumoKitViewControllerTest : public testsupport::ViewHostTest {
 protected:
  void SetUp() override {
    ViewHostTest::SetUp();
    app = std::make_shared<RecordingApp>(g);
    controller = std::make_shared<LumoKitViewController>(app);
    controller->getView()->setBounds({0, 0, 100, 50});
  }
  // The controller goes first, then the app it was made with, and only then the base fixture that
  // owns g.
  void TearDown() override {
    testsupport::LogCapture quiet;
    controller.reset();
    app.reset();
    ViewHostTest::TearDown();
  }
  void frame() {
    testsupport::LogCapture quiet;
    controller->getView()->display();
  }

  std::shared_ptr<RecordingApp> app;
  std::shared_ptr<LumoKitViewController> controller;
};

}  // namespace

TEST_F(LumoKitViewControllerTest, ConfiguresTheViewAndTheProcessWideContext) {
  EXPECT_EQ(controller->preferredFramesPerSecond(), 60);
  LumoKitView* view = controller->getView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(view->getApp(), app);
  EXPECT_EQ(controller->getEventDispatcher(), view->getEventDispatcher());
  EXPECT_EQ(view->drawableMultisample(), GLView::Multisample::X4);
  EXPECT_EQ(system.multisample, 4);
  EXPECT_TRUE(view->isMultipleTouchEnabled());
  ASSERT_NE(view->context(), nullptr);
  EXPECT_EQ(view->context()->apiVersion, 3);
  // A second controller gets the same context object, and the system's count of made contexts
  // stays at one.
  auto second = std::make_shared<LumoKitViewController>(app);
  EXPECT_EQ(second->getView()->context(), view->context());  // one context for every controller
  EXPECT_EQ(system.contextsMade, 1);

  testsupport::LogCapture log;
  second.reset();
  EXPECT_NE(log.text().find("dealloc LumoKitViewController"), std::string::npos);
  EXPECT_NE(log.text().find("Tearing down LumoKitView"), std::string::npos);
}

// The weak pointer shows that, once controller and app are released, nothing reachable from g
// still holds the app; a later antialiasing change then leaves multisample at 4.
TEST_F(LumoKitViewControllerTest, AntialiasingSwitchesMultisamplingWithoutKeepingTheViewAlive) {
  g.setAntialiasing(false);
  EXPECT_EQ(controller->getView()->drawableMultisample(), GLView::Multisample::None);
  EXPECT_EQ(system.multisample, 0);
  g.setAntialiasing(true);
  EXPECT_EQ(system.multisample, 4);
  std::weak_ptr<App> weakApp = app;
  {
    testsupport::LogCapture quiet;
    controller.reset();
  }
  app.reset();
  EXPECT_TRUE(weakApp.expired());  // no cycle through the graphics
  g.setAntialiasing(false);        // the view is gone: nothing happens
  EXPECT_EQ(system.multisample, 4);
}

// With pixel scale 2, 60.7 by 30.2 points gives 121.4 by 60.4, stored as 121 by 60; before the
// first frame only g changes and the app hears nothing.
TEST_F(LumoKitViewControllerTest, ResizeSizesTheSurfaceAlwaysButCallsTheAppOnlyOnceSetUp) {
  g.pixelScale = 2;
  controller->viewWillTransitionToSize({60.7, 30.2});
  EXPECT_EQ(g.width, 121);
  EXPECT_EQ(g.height, 60);
  EXPECT_TRUE(app->calls.empty());
  frame();
  controller->viewWillTransitionToSize({0, 40});
  EXPECT_EQ(g.width, 0);  // no fallback after start-up
  EXPECT_EQ(g.height, 80);
  EXPECT_EQ(app->calls.back(), "resized 0x80");
}

// The controller starts paused, so only the two real changes reach the app: false gives "running",
// the repeated false nothing, and true gives "paused".
TEST_F(LumoKitViewControllerTest, PauseReachesTheAppOnlyWhenItChanges) {
  controller->willPause(true);  // starts paused: nothing
  controller->willPause(false);
  controller->willPause(false);
  controller->willPause(true);
  EXPECT_EQ(app->calls, (Calls{"running", "paused"}));
}

// The app's dialogs through this controller and the platform's alert host,
// answered with the keyboard as a user would.
TEST_F(LumoKitViewControllerTest, DialogsPresentOnTheControllerAndAnswerOnce) {
  app->viewController = controller.get();
  std::vector<std::string> answers;
  app->dialogs.textbox("Save preset", "Name", "My preset",
                       [&](std::string text, bool ok) { answers.push_back(text + (ok ? "|ok" : "|cancel")); });
  AlertController* alert = AlertHost::shared().current();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Save preset");
  EXPECT_EQ(alert->message(), "Name");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0].title, "Ok");
  EXPECT_EQ(alert->actions()[1].title, "Cancel");
  EXPECT_EQ(alert->actions()[1].style, AlertController::Style::Cancel);
  ASSERT_EQ(alert->textFields().size(), 1u);
  EXPECT_EQ(alert->textFields()[0], "My preset");

  // A key-down with usage code 42 and backspace text, fed to the shared alert host as a user's
  // key.
  PlatformEvent backspace;
  backspace.type = PlatformEvent::Type::KeyDown;
  backspace.press.key = Key{42, "\b", "\b", 0};
  // "My preset" has nine characters, so nine backspaces empty the field and Ok (action 0) answers
  // with empty text, giving "|ok"; the second dialog's Cancel (action 1) gives "|cancel".
  for (int i = 0; i < 9; ++i) AlertHost::shared().handleEvent(backspace);  // cleared
  EXPECT_TRUE(AlertHost::shared().tap(0));
  app->dialogs.textbox("t", "m", "typed", [&](std::string text, bool ok) { answers.push_back(text + (ok ? "|ok" : "|cancel")); });
  EXPECT_TRUE(AlertHost::shared().tap(1));
  EXPECT_EQ(answers, (std::vector<std::string>{"|ok", "|cancel"}));

  int oks = 0, cancels = 0;
  app->dialogs.confirm("Delete", "Sure?", [&] { ++oks; }, [&] { ++cancels; });
  EXPECT_EQ(oks + cancels, 0);
  EXPECT_TRUE(AlertHost::shared().current()->textFields().empty());
  EXPECT_TRUE(AlertHost::shared().tap(0));
  // The confirm is dismissed by its first answer, so a second tap finds no action and returns
  // false.
  EXPECT_FALSE(AlertHost::shared().tap(1));  // gone after the first answer
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(cancels, 0);
}

// The app's viewController is left unset here, so the dialog request shows nothing and calls
// neither callback.
TEST_F(LumoKitViewControllerTest, WithoutAViewControllerNoDialogIsShown) {
  bool called = false;
  app->dialogs.confirm("Delete", "Sure?", [&] { called = true; }, [&] { called = true; });
  EXPECT_FALSE(AlertHost::shared().isShowing());
  EXPECT_FALSE(called);
}

// The loop runs the controller's frame tick, then asks the view whether a
// frame is owed. Asking runs nothing; a key, a resize and a change of the
// alert drawn over the app each owe a frame, and drawing it pays. A view with
// an alert host of its own owes frames for that host's alerts alone.
TEST_F(LumoKitViewControllerTest, AFrameIsOwedAfterEachChangeUntilOneIsDrawn) {
  LumoKitView& view = *controller->getView();
  EventDispatcher& dispatcher = *view.getEventDispatcher();
  controller->update();  // before set-up the tick runs nothing
  EXPECT_TRUE(app->calls.empty());
  EXPECT_TRUE(view.needsDisplay());
  frame();
  app->calls.clear();
  controller->update();
  EXPECT_EQ(app->calls, (Calls{"update"}));
  // Asking three times in a row still says no frame is owed: the question itself changes nothing.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(view.needsDisplay());
  frame();  // a frame after the tick draws what the tick left
  EXPECT_EQ(app->calls, (Calls{"update", "draw"}));
  app->calls.clear();

  // Asking twice without drawing still says yes, so only drawing clears the debt; the app may have
  // seen only the key or resize itself, and one frame brings the dispatcher to rest.
  auto owesOneFrame = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(view.needsDisplay());
    EXPECT_TRUE(view.needsDisplay());
    EXPECT_FALSE(dispatcher.atRest());
    EXPECT_TRUE(app->calls.empty() || app->calls.back().rfind("key", 0) == 0 ||
                app->calls.back().rfind("resized", 0) == 0);
    frame();
    EXPECT_TRUE(dispatcher.atRest());
    app->calls.clear();
  };
  AlertHost::shared().present(std::make_shared<AlertController>("Sure?", ""));
  owesOneFrame("an alert came");
  AlertHost::shared().clear();
  owesOneFrame("the alert went");
  Press press;
  press.key = Key{4, "a", "a", 0};
  view.pressesBegan({press});
  owesOneFrame("a key");
  controller->viewWillTransitionToSize({80, 40});
  owesOneFrame("a resize");

  // With its own alert host set, the view ignores the shared host's alerts and owes frames only
  // for alerts on its own host.
  AlertHost own;
  view.setAlertHost(&own);
  frame();
  app->calls.clear();
  EXPECT_TRUE(dispatcher.atRest());
  AlertHost::shared().present(std::make_shared<AlertController>("Elsewhere", ""));
  EXPECT_FALSE(view.needsDisplay()) << "another host's alert";
  own.present(std::make_shared<AlertController>("Mine", ""));
  owesOneFrame("its own host's alert");
  own.clear();
  view.setAlertHost(nullptr);
}
