#include "hosts/view/LumoKitView.h"

#include <filesystem>
#include <fstream>

#include "framework/ui/EventDispatcher.h"
#include "hosts/view/LumoKitViewController.h"
#include "support/ViewHostTest.h"
#include "support/StreamCapture.h"

namespace fs = std::filesystem;
using testsupport::RecordingApp;

namespace {

using Calls = std::vector<std::string>;

class LumoKitViewTest : public testsupport::ViewHostTest {
 protected:
  void SetUp() override {
    ViewHostTest::SetUp();
    app = std::make_shared<RecordingApp>(g);
    view = std::make_shared<LumoKitView>(app);
  }
  void TearDown() override {
    testsupport::LogCapture quiet;
    view.reset();
    app.reset();
    ViewHostTest::TearDown();
  }
  void frame(Rect bounds = {0, 0, 100, 50}) {
    view->setBounds(bounds);
    testsupport::LogCapture quiet;  // graphics start-up lines
    view->display();
  }
  std::string makeFile(const std::string& folder, const std::string& name, const std::string& text) {
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::shared_ptr<RecordingApp> app;
  std::shared_ptr<LumoKitView> view;
};

Touch at(std::uint64_t identity, double x, double y) { return {identity, {x, y}}; }

}  // namespace

TEST_F(LumoKitViewTest, FirstFrameStartsTheAppThenEveryFrameRunsTheFrameStep) {
  view->openURLWhenLoadedAndDeleteFile("/nonexistent/first");  // replaced by the next one
  const std::string opened = makeFile(documents.path(), "opened.tarvofxpreset", "x");
  view->openURLWhenLoadedAndDeleteFile(opened);
  // What setup sees: the scale of the screen, the graphics started and the surface sized.
  float scaleAtSetup = 0;
  int widthAtSetup = 0, heightAtSetup = 0;
  bool shadersAtSetup = false;
  bool setUpAtSetup = true;
  app->onSetup = [&] {
    scaleAtSetup = g.pixelScale;
    widthAtSetup = g.width;
    heightAtSetup = g.height;
    shadersAtSetup = g.colorShader != nullptr;
    setUpAtSetup = view->getEventDispatcher()->setupDone;
  };
  bool setUpAtOpen = false;
  app->onOpen = [&](const std::string&) { setUpAtOpen = view->getEventDispatcher()->setupDone && view->isAppSetUp(); };
  system.scale = 3;
  g.pixelScale = 1;
  frame({0, 0, 33.4, 20.1});  // 100.2 and 60.3 pixels: whole pixels are kept
  EXPECT_EQ(scaleAtSetup, 3.0f);
  EXPECT_EQ(widthAtSetup, 100);
  EXPECT_EQ(heightAtSetup, 60);
  EXPECT_TRUE(shadersAtSetup);
  EXPECT_FALSE(setUpAtSetup);
  EXPECT_TRUE(setUpAtOpen);
  EXPECT_EQ(app->calls, (Calls{"setup", "open " + opened, "update", "draw"}));
  EXPECT_FALSE(fs::exists(opened));
  EXPECT_EQ(g.frameNum, 1u);

  frame({0, 0, 500, 500});  // later bounds do not resize the surface
  frame();
  EXPECT_EQ(app->calls, (Calls{"setup", "open " + opened, "update", "draw", "update", "draw", "update", "draw"}));
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.frameNum, 3u);
  EXPECT_EQ(system.presented, 3);
}

TEST_F(LumoKitViewTest, AZeroSideOnTheFirstFrameGivesAHundredByHundredSurface) {
  testsupport::StreamCapture out(1);
  frame({0, 0, 0, 50});
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 100);
  EXPECT_NE(out.text().find("ERROR: WIDTH OR HEIGHT is ZERO"), std::string::npos);
}

TEST_F(LumoKitViewTest, TouchesTakeTheSmallestFreeIdAndArriveInPixels) {
  frame();
  app->calls.clear();
  g.pixelScale = 2;
  view->touchesBegan({at(0xA, 1, 2), at(0xB, 3, 4)});
  view->touchesBegan({at(0xC, 5.25, 6)});
  view->touchesEnded({at(0xB, 7, 8)});
  view->touchesBegan({at(0xD, 9, 10)});       // B's id comes back
  view->touchesMoved({at(0xD, 11, 12), at(0xE, 1, 1)});  // E never began: id 0
  view->touchesCancelled({at(0xA, 0, 0)});    // a cancel ends the touch
  view->touchesEnded({at(0xC, 0, 0), at(0xD, 0, 0)});
  view->touchesBegan({at(0xF, 0.5, 0.25)});   // all ended: 0 again
  EXPECT_EQ(app->calls, (Calls{"down 2,4 #0", "down 6,8 #1", "down 10.5,12 #2", "up 14,16 #1", "down 18,20 #1",
                               "moved 22,24 #1", "moved 2,2 #0", "up 0,0 #0", "up 0,0 #2", "up 0,0 #1",
                               "down 1,0.5 #0"}));
  const auto& states = view->getEventDispatcher()->touchStates;
  EXPECT_TRUE(states.at(0));
  EXPECT_FALSE(states.at(2));
}

TEST_F(LumoKitViewTest, KeyCodes) {
  using namespace ModifierFlag;
  struct Case {
    Key key;
    int code;
  };
  const Case cases[] = {
      {{42, "\b", "\b", 0}, 127},
      {{82, KeyInput::upArrow, KeyInput::upArrow, 0}, 259},
      {{81, KeyInput::downArrow, KeyInput::downArrow, 0}, 258},
      {{80, KeyInput::leftArrow, KeyInput::leftArrow, 0}, 256},
      {{79, KeyInput::rightArrow, KeyInput::rightArrow, 0}, 257},
      {{43, "\t", "\t", shift}, 25},
      {{43, "\t", "\t", shift | control}, 9},
      {{43, "\t", "\t", 0}, 9},
      {{4, "a", "a", 0}, 97},
      {{4, "A", "a", shift}, 65},
      {{8, "\xC3\xA9", "\xC3\xA9", 0}, -1},  // é takes two bytes
      {{31, "\xC3\xA9", "2", 0}, -1},       // typed text of two bytes
      {{4, "", "", control}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(LumoKitView::uikeyToLumo(c.key), c.code) << c.key.characters;
}

TEST_F(LumoKitViewTest, KeysGoToTheAppAndUnknownKeysAreConsumed) {
  int passedOn = 0;
  view->nextResponder = [&](const std::vector<Press>&, bool) { ++passedOn; };
  testsupport::LogCapture log;
  view->pressesBegan({Press{Key{4, "a", "a", 0}}});
  view->pressesEnded({Press{Key{4, "a", "a", 0}}});
  view->pressesBegan({Press{Key{8, "\xC3\xA9", "\xC3\xA9", 0}}});
  view->pressesEnded({Press{Key{8, "\xC3\xA9", "\xC3\xA9", 0}}});
  EXPECT_EQ(passedOn, 0);
  view->pressesBegan({Press{}});
  view->pressesEnded({Press{}});
  EXPECT_EQ(passedOn, 2);
  EXPECT_EQ(app->calls, (Calls{"keyDown 97", "keyUp 97"}));
  EXPECT_NE(log.text().find("Don't know how to handle key"), std::string::npos);
  EXPECT_NE(log.text().find("Key was null"), std::string::npos);
}

TEST_F(LumoKitViewTest, FilesOpenedBeforeTheFirstFrameWaitForIt) {
  const std::string outside = documents.path() + "/../outside-" + std::to_string(::getpid());
  const std::string first = makeFile(outside, "first.wav", "1");
  const std::string second = makeFile(outside, "second.wav", "2");
  testsupport::LogCapture log;
  EXPECT_TRUE(view->handleNormalOpen(Url("file://" + first)));
  EXPECT_TRUE(view->handleNormalOpen(Url(second)));
  EXPECT_NE(log.text().find("Event dispatcher not ready"), std::string::npos);
  EXPECT_TRUE(fs::exists(documents.path() + "/first.wav"));  // copied at once
  EXPECT_TRUE(app->calls.empty());
  frame();
  EXPECT_EQ(app->calls[1], "open " + (fs::path(documents.path() + "/") / "second.wav").string());
  EXPECT_FALSE(fs::exists(documents.path() + "/second.wav"));
  EXPECT_TRUE(fs::exists(documents.path() + "/first.wav"));  // only the second was handed over
  EXPECT_TRUE(fs::exists(first));                              // the originals stay
  fs::remove_all(outside);
}

TEST_F(LumoKitViewTest, FilesOpenedLaterAreHandedOverAndRemoved) {
  frame();
  app->calls.clear();
  const std::string outside = documents.path() + "/../outside2-" + std::to_string(::getpid());
  const std::string source = makeFile(outside, "take.wav", "abc");
  std::string seen;
  app->onOpen = [&](const std::string& path) {
    std::ifstream in(path);
    std::getline(in, seen);
  };
  app->openAnswer = true;
  testsupport::LogCapture log;
  EXPECT_TRUE(view->handleNormalOpen(Url("file://" + source)));
  app->openAnswer = false;
  EXPECT_FALSE(view->handleNormalOpen(Url("file://" + source)));
  EXPECT_EQ(seen, "abc");  // the copy was readable while the app had it
  EXPECT_FALSE(fs::exists(documents.path() + "/take.wav"));
  EXPECT_TRUE(fs::exists(source));

  // Missing file: logged, handed over, nothing to remove.
  EXPECT_FALSE(view->handleNormalOpen(Url(outside + "/missing.wav")));
  EXPECT_NE(log.text().find("Got exception trying to copy the file "), std::string::npos);
  EXPECT_NE(log.text().find("File does not exist at path"), std::string::npos);
  EXPECT_NE(log.text().find("Warning: can't open this file"), std::string::npos);
  fs::remove_all(outside);
}

TEST_F(LumoKitViewTest, AFileAlreadyInTheDocumentsFolderIsNotDeleted) {
  frame();
  const std::string own = makeFile(documents.path(), "mine.tarvofxpreset", "keep");
  testsupport::LogCapture log;
  view->handleNormalOpen(Url(own));
  EXPECT_EQ(app->calls.back(), "open " + (fs::path(documents.path() + "/") / "mine.tarvofxpreset").string());
  EXPECT_TRUE(fs::exists(own));
}

// Opening a file whose name a documents-folder file already has: the app
// gets a copy under a new name, the user's file stays as it was, and a path
// that does not exist removes nothing.
TEST_F(LumoKitViewTest, OpeningAFileNeverReplacesOrRemovesTheUsersFile) {
  const std::string own = makeFile(documents.path(), "take.wav", "mine");
  const std::string outside = documents.path() + "/../outside3-" + std::to_string(::getpid());
  const std::string source = makeFile(outside, "take.wav", "theirs");
  std::vector<std::pair<std::string, std::string>> opened;
  app->onOpen = [&](const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    opened.emplace_back(fs::path(path).filename().string(), text);
  };
  app->openAnswer = true;
  testsupport::LogCapture log;
  EXPECT_TRUE(view->handleNormalOpen(Url("file://" + source)));  // before the first frame
  frame();
  EXPECT_TRUE(view->handleNormalOpen(Url("file://" + source)));  // after it
  EXPECT_FALSE(view->handleNormalOpen(Url(outside + "/missing/take.wav")));
  fs::remove(source);
  EXPECT_FALSE(view->handleNormalOpen(Url("file://" + source)));
  using Opened = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(opened, (Opened{{"take 2.wav", "theirs"}, {"take 2.wav", "theirs"}}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(documents.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"take.wav"});
  std::ifstream in(own);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "mine");
  fs::remove_all(outside);
}

namespace {
// Fills its surface, as the app sees it, in one colour.
class FillingApp : public App {
 public:
  using App::App;
  void draw() override {
    g.clear(0.0f);
    g.setColor(glm::vec4(0, 1, 0, 1));
    g.drawRect(Rectf(0, 0, float(g.width), float(g.height)));
  }
};

class LumoKitViewDrawingTest : public testsupport::ViewHostTest {
 protected:
  void display(LumoKitView& view) {
    testsupport::LogCapture quiet;
    surface.bind();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.display();
    glFinish();
    surface.read();
  }
};
}  // namespace

// After a resize the frame covers exactly the new surface: the projection
// and the viewport both follow it (here a window shrunk inside a larger
// drawable, at scale 2).
TEST_F(LumoKitViewDrawingTest, AfterAResizeTheFrameCoversTheNewSurface) {
  auto app = std::make_shared<FillingApp>(g);
  auto controller = std::make_shared<LumoKitViewController>(app);
  LumoKitView& view = *controller->getView();
  view.setBounds({0, 0, 100, 50});
  display(view);
  EXPECT_EQ(g.width, 200);
  EXPECT_LE(testsupport::channelDistance(surface.at(199, 99), {0, 255, 0, 255}), 2);
  controller->viewWillTransitionToSize({60, 40});
  view.setBounds({0, 0, 60, 40});
  display(view);
  EXPECT_EQ(g.width, 120);
  EXPECT_EQ(g.height, 80);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 120);
  EXPECT_EQ(viewport[3], 80);
  // Rows from the top: the surface's bottom 80 rows are the frame (GL's
  // origin is the bottom left), filled to its corners and no further.
  EXPECT_LE(testsupport::channelDistance(surface.at(0, 20), {0, 255, 0, 255}), 2);
  EXPECT_LE(testsupport::channelDistance(surface.at(119, 99), {0, 255, 0, 255}), 2);
  EXPECT_GT(testsupport::channelDistance(surface.at(125, 99), {0, 255, 0, 255}), 200);
  EXPECT_GT(testsupport::channelDistance(surface.at(60, 15), {0, 255, 0, 255}), 200);
}

// An alert is drawn over the app's frame, the frame dimmed around it, and
// the host learns where its buttons are, in points.
TEST_F(LumoKitViewDrawingTest, AnAlertIsDrawnOverTheFrameWithItsButtons) {
  auto app = std::make_shared<FillingApp>(g);
  auto controller = std::make_shared<LumoKitViewController>(app);
  LumoKitView& view = *controller->getView();
  app->viewController = controller.get();
  system.scale = 1;  // a 200 by 100 pixel window of 200 by 100 points
  view.setBounds({0, 0, 200, 100});
  int answers = 0;
  app->dialogs.confirm("Sure?", "", [&] { ++answers; }, [&] { answers += 10; });
  display(view);
  surface.writePng(std::string(TARVO_ARTIFACTS_DIR) + "/ios-app-alert.png");
  const std::vector<Rect> buttons = AlertHost::shared().buttonFrames();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_LT(buttons[0].x + buttons[0].width, buttons[1].x);  // Ok, then Cancel, side by side
  // Dimmed green at a corner; the Ok button in the accent colour.
  const testsupport::Rgba corner = surface.at(2, 2);
  EXPECT_LT(corner.g, 128);
  EXPECT_GT(corner.g, 60);
  const testsupport::Rgba ok = surface.at(int(buttons[0].x + 3), int(buttons[0].y + buttons[0].height / 2));
  EXPECT_LE(testsupport::channelDistance(ok, {0x01, 0xD1, 0xFD, 255}), 8);
  // A touch on Cancel where it is drawn answers once.
  PlatformEvent down;
  down.type = PlatformEvent::Type::TouchesBegan;
  down.touches.push_back({7, {buttons[1].x + 5, buttons[1].y + 5}});
  PlatformEvent up = down;
  up.type = PlatformEvent::Type::TouchesEnded;
  AlertHost::shared().handleEvent(down);
  AlertHost::shared().handleEvent(up);
  EXPECT_EQ(answers, 10);
}
