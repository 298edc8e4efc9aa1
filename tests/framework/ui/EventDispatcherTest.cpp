#include "framework/ui/EventDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LayerProbe.h"
#include "framework/core/Files.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/App.h"
#include "framework/ui/EventListeners.h"
#include "framework/ui/RootLayer.h"
#include "support/GLContext.h"
#include "support/StreamCapture.h"

namespace {

using Log = std::vector<std::string>;

class RecordingApp : public App {
 public:
  RecordingApp(Graphics& g, Log& log) : App(g), log(log) {}
  bool isHeadless() override { return headless; }
  void touchDown(float x, float y, int id) override { touch("app.down", x, y, id); }
  void touchMoved(float x, float y, int id) override { touch("app.moved", x, y, id); }
  void touchUp(float x, float y, int id) override { touch("app.up", x, y, id); }
  void update() override { log.push_back("app.update"); }
  void draw() override {
    log.push_back("app.draw");
    timeInDraw = g.currFrameTime;
    deltaInDraw = g.frameDelta;
  }
  void drawAfterUI() override { log.push_back("app.drawAfterUI"); }
  bool valuesChanged() override {
    ++valuesAsked;
    return valuesMoved;
  }
  bool openUrl(std::string url) override {
    log.push_back("app.openUrl " + url);
    return true;
  }

  void touch(const char* what, float x, float y, int id) {
    log.push_back(std::string(what) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " #" +
                  std::to_string(id));
  }

  Log& log;
  bool headless = true;
  bool valuesMoved = false;  // what valuesChanged answers
  int valuesAsked = 0;
  double timeInDraw = -1, deltaInDraw = -1;
};

// A widget that records its frame hooks into the same log as the app.
class StepLayer : public Layer {
 public:
  StepLayer(Graphics& g, Log& log) : Layer(g, "widget"), log(log) {}
  void update() override { log.push_back("widget.update"); }
  void draw() override { log.push_back("widget.draw"); }
  bool touchDown(float x, float y, int id) override {
    log.push_back("widget.down " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " #" +
                  std::to_string(id));
    return true;
  }
  void touchMoved(float, float, int) override { log.push_back("widget.moved"); }
  void touchUp(float, float, int) override { log.push_back("widget.up"); }
  Log& log;
};

glm::vec2 toNdc(const Graphics& g, glm::vec2 p) {
  const glm::vec4 clip = g.getMVP() * glm::vec4(p, 0.0f, 1.0f);
  return glm::vec2(clip) / clip.w;
}

class EventDispatcherTest : public ::testing::Test {
 protected:
  EventDispatcherTest() {
    g.width = 400;
    g.height = 200;
    app = std::make_shared<RecordingApp>(g, log);
    dispatcher = std::make_unique<EventDispatcher>(app);
  }
  ~EventDispatcherTest() override {
    updateListeners.clear();
    drawListeners.clear();
    testsupport::StreamCapture quiet(1);
    dispatcher.reset();
  }

  Graphics g;
  Log log;
  std::shared_ptr<RecordingApp> app;
  std::unique_ptr<EventDispatcher> dispatcher;
};

}  // namespace

TEST_F(EventDispatcherTest, FrameStepRunsItsTwelveStepsInOrder) {
  app->root->addChild(new StepLayer(g, log));
  // Draw statistics of a previous frame, to see them reset.
  Vbo::_numDrawCalls = 5;
  Globals::startTime = std::chrono::steady_clock::now() - std::chrono::seconds(5);

  // Posted from another thread: it runs inside the frame, on the main thread,
  // after the view set-up and the frame counter, before App::update.
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread poster([&] {
    app->mainThreadRunner.runOnMainThread([&] {
      log.push_back("task");
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      EXPECT_EQ(Vbo::_numDrawCalls, 0);  // step 1: reset
      EXPECT_EQ(Vbo::numDrawCalls, 5);   // ... publishing the last frame's count
      const glm::vec2 topLeft = toNdc(g, {0, 0});  // step 2: camera for 400 x 200, y down
      const glm::vec2 bottomRight = toNdc(g, {400, 200});
      EXPECT_NEAR(topLeft.x, -1, 1e-4);
      EXPECT_NEAR(topLeft.y, 1, 1e-4);
      EXPECT_NEAR(bottomRight.x, 1, 1e-4);
      EXPECT_NEAR(bottomRight.y, -1, 1e-4);
      EXPECT_EQ(g.frameNum, 1u);  // step 3
    });
  });
  poster.join();
  double timeInUpdateListener = -1;
  updateListeners.push_back({nullptr, [&] {
                               log.push_back("updateListener");
                               timeInUpdateListener = g.currFrameTime;
                             }});
  drawListeners.push_back({nullptr, [&] { log.push_back("drawListener"); }});

  dispatcher->drawFrame();
  const Log expected = {"task",     "app.update",      "widget.update", "updateListener",
                        "app.draw", "widget.draw",     "app.drawAfterUI", "drawListener"};
  EXPECT_EQ(log, expected);
  // The clock moves after the updates and before the drawing; the first
  // frame's delta is measured from the 0 the graphics context starts with.
  EXPECT_EQ(timeInUpdateListener, 0);
  EXPECT_GE(app->timeInDraw, 5.0);
  EXPECT_LT(app->timeInDraw, 60.0);
  EXPECT_EQ(app->deltaInDraw, app->timeInDraw);

  const double first = g.currFrameTime;
  dispatcher->drawFrame();
  EXPECT_EQ(g.frameNum, 2u);
  EXPECT_GE(g.currFrameTime, first);
  EXPECT_DOUBLE_EQ(g.frameDelta, g.currFrameTime - first);
}

TEST_F(EventDispatcherTest, TouchesGoToTheAppHookThenTheLayerTree) {
  Layer* widget = app->root->addChild(new StepLayer(g, log));
  widget->set(10, 10, 50, 50);
  widget->interactive = true;
  dispatcher->touchDown(20, 30, 2);
  EXPECT_EQ(dispatcher->touchStates.at(2), true);
  dispatcher->touchMoved(25, 35, 2);
  EXPECT_EQ(dispatcher->touchStates.at(2), true);
  dispatcher->touchUp(300, 150, 2);
  EXPECT_EQ(dispatcher->touchStates.at(2), false);
  EXPECT_EQ(dispatcher->lastX, 300);
  EXPECT_EQ(dispatcher->lastY, 150);
  const Log expected = {"app.down 20,30 #2", "widget.down 20,30 #2", "app.moved 25,35 #2",
                        "widget.moved",      "app.up 300,150 #2",    "widget.up"};
  EXPECT_EQ(log, expected);
}

TEST_F(EventDispatcherTest, ATouchNoLayerTakesStillReachesTheApp) {
  dispatcher->touchDown(5, 6, 0);
  dispatcher->touchUp(5, 6, 0);
  EXPECT_EQ(log, (Log{"app.down 5,6 #0", "app.up 5,6 #0"}));
  EXPECT_TRUE(g.focusedLayers.empty());
}

TEST_F(EventDispatcherTest, OpenUrlAsksTheApp) {
  EXPECT_TRUE(dispatcher->openUrl("file:///tmp/song.wav"));
  EXPECT_EQ(log, (Log{"app.openUrl file:///tmp/song.wav"}));

  testsupport::StreamCapture quiet(1);
  Graphics g2;
  EventDispatcher plain(std::make_shared<App>(g2));
  EXPECT_FALSE(plain.openUrl("https://example.org"));
}

TEST_F(EventDispatcherTest, SaysByeByeAndReleasesTheApp) {
  std::weak_ptr<RecordingApp> watch = app;
  app.reset();
  testsupport::StreamCapture out(1);
  dispatcher.reset();
  EXPECT_EQ(out.text(), "Bye bye event dispatcher\n");
  EXPECT_TRUE(watch.expired());
}

TEST_F(EventDispatcherTest, StartsOutWaitingForSetup) {
  EXPECT_FALSE(dispatcher->setupDone);
  EXPECT_EQ(dispatcher->lastX, 0);
  EXPECT_EQ(dispatcher->lastY, 0);
  EXPECT_TRUE(dispatcher->touchStates.empty());
  EXPECT_EQ(dispatcher->app, app);
}

TEST_F(EventDispatcherTest, InitLumoStartsGraphicsUnlessHeadlessAndTheClock) {
  Globals::startTime = std::chrono::steady_clock::now() - std::chrono::hours(1);
  initLumo(app);  // headless: no GL needed
  EXPECT_EQ(g.immediateVertexArray, 0u);
  EXPECT_LT(getSeconds(), 60.0f);

  testsupport::GLContext& context = testsupport::GLContext::get();
  ASSERT_TRUE(context.ok()) << context.error();
  app->headless = false;
  testsupport::LogCapture quiet;
  initLumo(app);
  EXPECT_NE(g.immediateVertexArray, 0u);
  EXPECT_NE(g.nothingShader, nullptr);
}

namespace {

class EventListeners : public ::testing::Test {
 protected:
  ~EventListeners() override {
    updateListeners.clear();
    drawListeners.clear();
  }
};

}  // namespace

TEST_F(EventListeners, AnAppendedUpdateListenerRunsInTheSamePass) {
  Log log;
  updateListeners.push_back({nullptr, [&] {
                               log.push_back("first");
                               if (updateListeners.size() == 1) {
                                 updateListeners.push_back({nullptr, [&] { log.push_back("added"); }});
                               }
                             }});
  callUpdateListeners();
  EXPECT_EQ(log, (Log{"first", "added"}));
}

TEST_F(EventListeners, AnAppendedDrawListenerWaitsForTheNextFrame) {
  Log log;
  drawListeners.push_back({nullptr, [&] {
                             log.push_back("first");
                             if (drawListeners.size() == 1) {
                               drawListeners.push_back({nullptr, [&] { log.push_back("added"); }});
                             }
                           }});
  callDrawListeners();
  EXPECT_EQ(log, (Log{"first"}));
  callDrawListeners();
  EXPECT_EQ(log, (Log{"first", "first", "added"}));
}

TEST_F(EventListeners, AListenerThatGrowsItsListKeepsItsOwnState) {
  // Appending moves the list's storage while the listener runs. A small
  // listener lives inside the list's storage, so its captures must still be
  // readable after the move (checked under AddressSanitizer).
  Log log;
  std::vector<ListenerEntry>* updates = &updateListeners;
  std::vector<ListenerEntry>* draws = &drawListeners;
  // Two words of captures: small enough to be kept inside the entry.
  updateListeners.push_back({nullptr, [&log, updates] {
                               for (int i = 0; i < 100; ++i) updates->push_back({nullptr, [] {}});
                               log.push_back("update");
                             }});
  drawListeners.push_back({nullptr, [&log, draws] {
                             for (int i = 0; i < 100; ++i) draws->push_back({nullptr, [] {}});
                             log.push_back("draw");
                           }});
  callUpdateListeners();
  callDrawListeners();
  EXPECT_EQ(log, (Log{"update", "draw"}));
  EXPECT_EQ(updateListeners.size(), 101u);
  EXPECT_EQ(drawListeners.size(), 101u);
}

TEST_F(EventListeners, AnEmptyListenerIsAProgramError) {
  updateListeners.push_back({nullptr, nullptr});
  EXPECT_THROW(callUpdateListeners(), std::bad_function_call);
  drawListeners.push_back({nullptr, nullptr});
  EXPECT_THROW(callDrawListeners(), std::bad_function_call);
}

namespace {

// Fades in over ten steps; records the value each draw showed.
class FadeLayer : public Layer {
 public:
  explicit FadeLayer(Graphics& g) : Layer(g, "fade") {}
  void update() override {
    if (running && fade < 1) fade = std::min(1.0f, fade + 0.1f);
  }
  bool isAnimating() const override { return running && fade < 1; }
  void draw() override { drawn = fade; }
  bool running = false;
  float fade = 0;
  float drawn = -1;
};

}  // namespace

// Frames that take several animation steps each (a slow machine, a host's
// slow idle): a fade that ends inside a frame's steps still owes that frame,
// so the last frame drawn shows the fade's end; afterwards nothing is owed.
TEST_F(EventDispatcherTest, AnAnimationEndingInsideAFramesStepsIsDrawnAtItsEnd) {
  double now = 10;
  dispatcher->clock = [&] { return now; };
  auto* fade = new FadeLayer(g);
  app->root->addChild(fade);
  dispatcher->advance();
  dispatcher->render();
  EXPECT_FALSE(dispatcher->needsDisplay());
  EXPECT_TRUE(dispatcher->atRest());

  fade->running = true;
  int frames = 0;
  for (int i = 0; i < 10; ++i) {
    now += 4 * EventDispatcher::stepSeconds + 1e-6;  // four steps a frame
    dispatcher->advance();
    if (dispatcher->needsDisplay()) {
      dispatcher->render();
      ++frames;
    }
  }
  EXPECT_EQ(fade->fade, 1.0f);
  EXPECT_EQ(fade->drawn, 1.0f) << "the end of the fade was never drawn";
  EXPECT_EQ(frames, 3);  // 0.4, 0.8, then the frame that ended it
  EXPECT_TRUE(dispatcher->atRest());
}

// Asking whether a frame is owed changes nothing (no task, update, animation
// step or value check runs) and gives the same answer until a tick or a frame
// changes it: a value moved from outside is seen by the tick and stays owed
// until a frame is drawn, whatever the app answers afterwards; a change of
// what is drawn over the app owes a frame too.
TEST_F(EventDispatcherTest, AskingWhetherAFrameIsOwedChangesNothing) {
  double now = 10;
  dispatcher->clock = [&] { return now; };
  auto* fade = new FadeLayer(g);
  app->root->addChild(fade);
  unsigned long overlay = 0;
  dispatcher->overlayChanges = [&] { return overlay; };
  dispatcher->advance();
  dispatcher->render();
  ASSERT_TRUE(dispatcher->atRest());
  log.clear();
  const int asked = app->valuesAsked;

  app->valuesMoved = true;
  now += 4 * EventDispatcher::stepSeconds + 1e-6;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(dispatcher->needsDisplay()) << "a value moved before any tick saw it";
  EXPECT_EQ(app->valuesAsked, asked);
  EXPECT_TRUE(log.empty());

  dispatcher->advance();
  EXPECT_EQ(app->valuesAsked, asked + 1);
  app->valuesMoved = false;  // the app has noted what it reported
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dispatcher->needsDisplay());
  EXPECT_FALSE(dispatcher->atRest());
  dispatcher->render();
  EXPECT_TRUE(dispatcher->atRest());

  fade->running = true;
  now += 4 * EventDispatcher::stepSeconds + 1e-6;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(dispatcher->needsDisplay()) << "a layer moves";
  EXPECT_EQ(fade->fade, 0.0f) << "asking took an animation step";
  fade->running = false;
  EXPECT_TRUE(dispatcher->atRest());

  ++overlay;
  EXPECT_TRUE(dispatcher->needsDisplay());
  EXPECT_TRUE(dispatcher->needsDisplay());
  dispatcher->render();
  EXPECT_TRUE(dispatcher->atRest());
}
