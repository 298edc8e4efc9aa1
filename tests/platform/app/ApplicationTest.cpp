/*
 * Tests for the application loop, which pulls events from a scripted window system and drives a
 * delegate, window, view controller and view. At launch the recording delegate builds the window,
 * the controller and the view. Every recording class appends to one shared log, so each test
 * compares the exact order of lifecycle calls, input delivery, updates and draws. A step delivers
 * queued events before running a frame, and no frame runs if the scripted clock has not reached
 * the next frame time. Alerts, idle slowing, the display's refresh limit and the replaceable URL
 * opener are covered too.
 */
#include "platform/app/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app/AlertHost.h"
#include "platform/app/GLView.h"
#include "platform/app/GLViewController.h"
#include "platform/app/ScriptedWindowSystem.h"
#include "platform/app/Window.h"
#include "platform/foundation/UrlLauncher.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Type = PlatformEvent::Type;
using Log = std::vector<std::string>;

PlatformEvent event(Type type) {
  PlatformEvent e;
  e.type = type;
  return e;
}

// Formats touches as " id@x,y" with coordinates cut to ints, so logs compare exactly without
// floating-point text.
std::string at(const std::vector<Touch>& touches) {
  std::string s;
  for (const Touch& t : touches) {
    s.append(" ").append(std::to_string(t.identity)).append("@");
    s.append(std::to_string(int(t.location.x))).append(",").append(std::to_string(int(t.location.y)));
  }
  return s;
}

// Logs each draw with its rect size, each touch call with its touches, and each key call with the
// first press's characters.
class RecordingView : public GLView {
 public:
  explicit RecordingView(Log& log) : log(log) {}
  void drawRect(Rect r) override { log.push_back("draw " + std::to_string(int(r.width)) + "x" + std::to_string(int(r.height))); }
  void touchesBegan(const std::vector<Touch>& t) override { log.push_back("began" + at(t)); }
  void touchesMoved(const std::vector<Touch>& t) override { log.push_back("moved" + at(t)); }
  void touchesEnded(const std::vector<Touch>& t) override { log.push_back("ended" + at(t)); }
  void touchesCancelled(const std::vector<Touch>& t) override { log.push_back("cancelled" + at(t)); }
  void pressesBegan(const std::vector<Press>& p) override { log.push_back("keyDown " + p[0].key->characters); }
  void pressesEnded(const std::vector<Press>& p) override { log.push_back("keyUp " + p[0].key->characters); }
  Log& log;
};

class RecordingController : public GLViewController {
 public:
  explicit RecordingController(Log& log) : log(log) {}
  void update() override { log.push_back("update"); }
  // The first frame's expected log shows willPause(false) as "resume" right after "appear".
  void willPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
  void viewDidAppear() override { log.push_back("appear"); }
  void viewWillTransitionToSize(Size s) override {
    log.push_back("size " + std::to_string(int(s.width)) + "x" + std::to_string(int(s.height)));
  }
  Log& log;
};

// Does what an app's launch would: a screen-sized window whose root is a 60 frames-per-second
// controller with a multi-touch view; returning true lets launch succeed.
class RecordingDelegate : public ApplicationDelegate {
 public:
  explicit RecordingDelegate(Log& log) : log(log) {}
  bool didFinishLaunching(Application&, const LaunchOptions& options) override {
    // When the launch options carry a URL, it follows "launch" in the log.
    log.push_back("launch" + (options.url ? " " + options.url->absoluteString() : std::string()));
    window = std::make_shared<Window>(Screen::bounds());
    controller = std::make_shared<RecordingController>(log);
    controller->setPreferredFramesPerSecond(60);
    view = std::make_shared<RecordingView>(log);
    view->setMultipleTouchEnabled(true);
    controller->setView(view);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    return true;
  }
  bool openURL(Application&, const Url& url) override {
    log.push_back("open " + url.absoluteString());
    return true;
  }
  void willTerminate(Application&) override { log.push_back("terminate"); }
  void didEnterBackground(Application&) override { log.push_back("background"); }
  void willEnterForeground(Application&) override { log.push_back("foreground"); }
  Log& log;
  std::shared_ptr<Window> window;
  std::shared_ptr<RecordingController> controller;
  std::shared_ptr<RecordingView> view;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before launch; the first draw's 160x90 shows the window's bounds come from this size.
    system.size = {160, 90};
    ASSERT_TRUE(application.launch({}));
    // Drops the launch line, so each test's log starts with its own events.
    log.clear();
  }
  // An alert left unanswered on the shared host would swallow input in the next test.
  void TearDown() override { AlertHost::shared().clear(); }
  // One step at the next frame time.
  void frame() {
    // One period at the controller's preferred 60 frames per second, so each call reaches the next
    // frame time.
    system.clock += 1.0 / 60;
    application.step();
  }

  Log log;
  ScriptedWindowSystem system;
  // Members are built in declaration order: log before the delegate that keeps it, and system and
  // delegate before the application that takes them.
  RecordingDelegate delegate{log};
  Application application{system, delegate};
};

}  // namespace

TEST_F(ApplicationTest, FirstFrameShowsAndResumesTheControllerThenFramesRunUpdateAndDraw) {
  EXPECT_EQ(WindowSystem::current(), &system);
  // The first step runs the first frame; the second, at the same clock, adds none.
  application.step();
  application.step();  // same time: no second frame
  frame();
  // Only the first frame brings appear and resume before its update and draw; two frames in all
  // were presented.
  EXPECT_EQ(log, (Log{"appear", "resume", "update", "draw 160x90", "update", "draw 160x90"}));
  EXPECT_EQ(system.presented, 2);
}

TEST_F(ApplicationTest, FramesKeepToThePreferredRate) {
  for (int i = 0; i < 10; ++i) {
    system.clock += 1.0 / 240;  // four steps per frame period
    application.step();
  }
  // 10/240 s: the frames at 0, 1/60 and 2/60 s.
  EXPECT_EQ(system.presented, 3);
}

TEST_F(ApplicationTest, TouchesAndKeysReachTheView) {
  system.touch(Type::TouchesBegan, 7, 10, 20);
  system.touch(Type::TouchesMoved, 7, 11, 21);
  system.touch(Type::TouchesMoved, 9, 1, 1);  // never began: dropped
  system.touch(Type::TouchesEnded, 7, 12, 22);
  system.touch(Type::TouchesEnded, 7, 12, 22);  // already ended: dropped
  system.touch(Type::TouchesBegan, 8, 5, 5);
  system.touch(Type::TouchesCancelled, 8, 6, 6);
  system.key(Type::KeyDown, Key{4, "a", "a", 0});
  system.key(Type::KeyUp, Key{4, "a", "a", 0});
  application.step();
  // Queued input reaches the view in order during the step, before the first frame's appear,
  // resume, update and draw.
  EXPECT_EQ(log, (Log{"began 7@10,20", "moved 7@11,21", "ended 7@12,22", "began 8@5,5", "cancelled 8@6,6",
                      "keyDown a", "keyUp a", "appear", "resume", "update", "draw 160x90"}));
}

TEST_F(ApplicationTest, AnAlertTakesTheInputButTouchesBegunBeforeItStillEnd) {
  system.touch(Type::TouchesBegan, 1, 1, 1);
  application.step();
  auto alert = std::make_shared<AlertController>("Q", "");
  alert->addAction({"Ok", AlertController::Style::Default, [this](const AlertController&) { log.push_back("ok"); }});
  delegate.controller->presentViewController(alert);
  log.clear();
  system.touch(Type::TouchesMoved, 1, 2, 2);
  system.touch(Type::TouchesBegan, 2, 3, 3);
  system.touch(Type::TouchesEnded, 1, 4, 4);
  system.touch(Type::TouchesEnded, 2, 4, 4);
  system.key(Type::KeyDown, Key{40, "\r", "\r", 0});  // Return
  system.key(Type::KeyUp, Key{40, "\r", "\r", 0});
  system.key(Type::KeyDown, Key{4, "a", "a", 0});
  application.step();
  // With the alert up, touch 1, begun before it, still gets its end, while its move and all of
  // touch 2 are swallowed. Return answers the alert ("ok"), after which the key-up and the next
  // key reach the view again.
  EXPECT_EQ(log, (Log{"ended 1@4,4", "ok", "keyUp \r", "keyDown a"}));
}

TEST_F(ApplicationTest, BackgroundPausesTheFramesAndForegroundResumesThem) {
  application.step();
  log.clear();
  system.push(event(Type::Background));
  system.push(event(Type::Background));  // repeated: ignored
  frame();
  frame();
  system.push(event(Type::Foreground));
  frame();
  // Two Background events give one pause; the two frames while backgrounded draw nothing, and
  // Foreground resumes before the next frame's update and draw.
  EXPECT_EQ(log, (Log{"pause", "background", "foreground", "resume", "update", "draw 160x90"}));
  EXPECT_TRUE(application.isInBackground() == false);
}

TEST_F(ApplicationTest, ResizeTellsTheControllerFirstThenTheViewGetsTheBounds) {
  PlatformEvent e;
  e.type = Type::Resized;
  e.size = {300, 200};
  system.push(e);
  application.step();
  // The controller hears the new size first, and the first frame then draws at 300x200.
  EXPECT_EQ(log, (Log{"size 300x200", "appear", "resume", "update", "draw 300x200"}));
}

TEST_F(ApplicationTest, OpenedFilesGoToTheDelegateAndQuitEndsTheLoop) {
  PlatformEvent open;
  open.type = Type::OpenUrl;
  open.text = "/tmp/dropped.tarvofxpreset";
  system.push(open);
  system.push(event(Type::Quit));
  system.touch(Type::TouchesBegan, 1, 1, 1);  // after quitting: never delivered
  // Once Quit is handled, step returns false. The URL queued before Quit reaches the delegate,
  // then terminate; the touch queued after Quit never reaches the view.
  EXPECT_FALSE(application.step());
  EXPECT_EQ(log, (Log{"open /tmp/dropped.tarvofxpreset", "terminate"}));
  EXPECT_EQ(application.run(), 0);  // ends at once
}

TEST(Application, UrlOpenerCanBeReplaced) {
  std::string opened;
  // The opener is static and shared by all tests, so it is saved and put back.
  auto saved = Application::urlOpener();
  Application::urlOpener() = [&opened](const std::string& url) {
    opened = url;
    return true;
  };
  EXPECT_TRUE(Application::openURL(Url("https://example.org/tarvofx/help/")));
  Application::urlOpener() = saved;
  EXPECT_EQ(opened, "https://example.org/tarvofx/help/");
}

namespace {
int draws(const Log& log) {
  int n = 0;
  // rfind from position 0 only matches "draw" at the start of a line.
  for (const std::string& line : log) n += line.rfind("draw", 0) == 0;
  return n;
}
}  // namespace

// While nothing happens the frames slow to the idle rate; a touch brings a
// frame at once and the full rate back.
TEST_F(ApplicationTest, FramesSlowWhenIdleAndComeBackAtOnceOnInput) {
  // Advances the scripted clock in pieces of at most 1/240 s, stepping before each wait, so frames
  // fall as they would in a running loop.
  auto runFor = [this](double seconds) {
    const double end = system.clock + seconds;
    while (system.clock < end) {
      application.step();
      system.waitUntil(std::min(end, system.clock + 1.0 / 240));
    }
  };
  // Still active for the last half second before idling: about 30 draws at 60 a second.
  runFor(Application::idleAfterSeconds - 0.5);
  log.clear();
  runFor(0.5);
  EXPECT_NEAR(draws(log), 30, 2);  // 60 a second while active
  // A further second puts the loop well into idle, so the next second draws about
  // idleFramesPerSecond frames.
  runFor(1.0);
  log.clear();
  runFor(1.0);
  EXPECT_NEAR(draws(log), Application::idleFramesPerSecond, 1);

  log.clear();
  system.waitUntil(system.clock + 0.01);  // just after an idle frame
  system.touch(Type::TouchesBegan, 1, 10, 10);
  application.step();
  // The touch brings a frame in this same step, though the next idle frame is not yet due.
  EXPECT_EQ(log, (Log{"began 1@10,10", "update", "draw 160x90"}));
  log.clear();
  runFor(0.5);
  EXPECT_NEAR(draws(log), 30, 2);
}

TEST_F(ApplicationTest, FramesNeverComeFasterThanTheDisplay) {
  class SlowDisplay : public ScriptedWindowSystem {
   public:
    double refreshRate() override { return 30; }
  };
  SlowDisplay slow;
  Log slowLog;
  RecordingDelegate slowDelegate{slowLog};
  // A second application on a display that reports 30 Hz; input every 1/60 s keeps it active, yet
  // one second of steps draws about 30 frames.
  Application slowApplication{slow, slowDelegate};
  ASSERT_TRUE(slowApplication.launch({}));
  for (int i = 0; i < 60; ++i) {
    slow.touch(Type::TouchesMoved, 1, 1, 1);  // keeps it active
    slowApplication.step();
    slow.waitUntil(slow.clock + 1.0 / 60);
  }
  EXPECT_NEAR(draws(slowLog), 30, 1);
}

// A link that cannot be opened is told in an alert.
TEST_F(ApplicationTest, ALinkWithNoOpenerIsToldInAnAlert) {
  const char* saved = std::getenv("PATH");
  const std::string path = saved == nullptr ? std::string() : saved;
  // With PATH naming a folder that does not exist, UrlLauncher::open is expected to fail and put
  // up an alert.
  setenv("PATH", "/nonexistent-folder", 1);
  EXPECT_FALSE(UrlLauncher::open("https://example.org/help"));
  // Restored before the assertions, so a failing ASSERT cannot leave PATH changed for later tests.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(AlertHost::shared().isShowing());
  EXPECT_EQ(AlertHost::shared().current()->title(), "Cannot open the link");
  EXPECT_NE(AlertHost::shared().current()->message().find("https://example.org/help"), std::string::npos);
  EXPECT_TRUE(AlertHost::shared().tap(0));
}

// A view that knows when its picture changes is drawn only then: its frame
// ticks go on (update and the question; slower once it has been still for a
// while), its drawing stops while it is still, and what it asks for is drawn
// on the next tick. Input brings the full rate back at once.
TEST_F(ApplicationTest, AViewThatKnowsIsDrawnOnlyWhenItChanges) {
  class KnowingView : public RecordingView {
   public:
    using RecordingView::RecordingView;
    bool knowsWhenToDisplay() const override { return true; }
    // Counts each question and answers with whether a change or a request is pending, clearing
    // both so each one draws at most once.
    bool needsDisplay() override {
      ++asked;
      const bool answer = changed || requested;
      changed = requested = false;
      return answer;
    }
    void setNeedsDisplay() override { requested = true; }
    int asked = 0;
    bool changed = false, requested = false;
  };
  auto view = std::make_shared<KnowingView>(log);
  delegate.controller->setView(view);
  auto runFor = [this](double seconds) {
    const double end = system.clock + seconds;
    while (system.clock < end) {
      application.step();
      system.waitUntil(std::min(end, system.clock + 1.0 / 240));
    }
  };
  // Past the idle threshold plus a second, so the two seconds that follow run at the idle tick
  // rate.
  runFor(Application::idleAfterSeconds + 1);
  log.clear();
  view->asked = 0;
  runFor(2);
  EXPECT_EQ(draws(log), 0);
  // Ticks go on at about idleTicksPerSecond, two seconds' worth, even though nothing is drawn.
  EXPECT_NEAR(view->asked, 2 * Application::idleTicksPerSecond, 2);
  view->changed = true;
  // One idle tick period plus a margin, so exactly one question sees the change and one draw
  // follows.
  runFor(1.0 / Application::idleTicksPerSecond + 0.001);
  EXPECT_EQ(draws(log), 1);
  system.touch(Type::TouchesBegan, 1, 10, 10);
  system.touch(Type::TouchesEnded, 1, 10, 10);
  view->asked = 0;
  runFor(0.5);
  // After input the questions come at the full rate: about 30 in half a second.
  EXPECT_NEAR(view->asked, 30, 2);  // the full rate again
  log.clear();
  // An uncovered window is drawn again.
  system.push(event(Type::Exposed));
  runFor(0.02);
  EXPECT_EQ(draws(log), 1);
  runFor(1);
  EXPECT_EQ(draws(log), 1);
}

// A wheel turn reaches the view with the pointer's place and the turn.
TEST_F(ApplicationTest, WheelTurnsReachTheView) {
  class WheelView : public RecordingView {
   public:
    using RecordingView::RecordingView;
    void scrolled(Point at, Point delta) override {
      log.push_back("wheel " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " " +
                    std::to_string(int(delta.y)));
    }
  };
  auto view = std::make_shared<WheelView>(log);
  delegate.controller->setView(view);
  // The view logs the pointer position and only the vertical part of the turn.
  system.wheel(12, 34, 0, -2);
  application.step();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "wheel 12,34 -2");
}
