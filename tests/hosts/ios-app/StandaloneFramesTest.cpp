// What the standalone editor's window shows once it has come to rest, read
// back as pixels: after resizes, after a pop-up came and went, and at the
// smallest window the app allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/TarvoFXApp.h"
#include "editor/browser/PresetModal.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/panels/XFaderModal.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/TFXButton.h"
#include "engine/TarvoFXEngine.h"
#include "framework/ui/EventDispatcher.h"
#include "framework/ui/RootLayer.h"
#include "framework/ui/ScrollingList.h"
#include "hosts/view/LumoKitView.h"
#include "hosts/view/LumoKitViewController.h"
#include "hosts/ios-app/iOSAppDelegate.h"
#include "platform/app/Application.h"
#include "StandaloneTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"

namespace standaloneframes {

using testsupport::Rgba;
using Type = PlatformEvent::Type;

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;
  Rgba at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Text is drawn from a glyph atlas filled in the order glyphs are first
// measured or drawn; rotated captions may differ by one step there.
constexpr int kTolerance = 1;

// Largest difference of the colour channels (the window shows no alpha).
int colourDistance(Rgba a, Rgba b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Pixels that differ by more than `tolerance` on a channel; the first one
// in `where`.
int differing(const Frame& a, const Frame& b, int tolerance, std::string& where) {
  if (a.width != b.width || a.height != b.height) {
    where = "sizes differ";
    return a.width * a.height;
  }
  int n = 0;
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (colourDistance(a.at(x, y), b.at(x, y)) <= tolerance) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
      if (n++ == 0) {
        const Rgba p = a.at(x, y), q = b.at(x, y);
        where = "first at " + std::to_string(x) + "," + std::to_string(y) + ": (" + std::to_string(p.r) +
                "," + std::to_string(p.g) + "," + std::to_string(p.b) + ") against (" + std::to_string(q.r) +
                "," + std::to_string(q.g) + "," + std::to_string(q.b) + ")";
      }
    }
  }
  if (n > 0)
    where += "; all within " + std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," +
             std::to_string(y1);
  return n;
}

// The window is at scale 1: points are pixels.
Rectf surfaceRect(Layer* layer) { return layer->getAbsoluteRect(*layer); }

class StandaloneFramesTest : public testsupport::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    system.onBindDrawable = [this] {
      if (window) window->bind();
    };
  }
  // A fresh app in a window of `size`, run until it is at rest.
  void launch(Size size) {
    quit();
    newSurface(size);
    startApp(size);
    settle();
  }

  // The window resized by its user; the next frames go into a surface of
  // the new size.
  void resizeTo(Size size) {
    newSurface(size);
    system.size = size;
    PlatformEvent resized;
    resized.type = Type::Resized;
    resized.size = size;
    system.push(resized);
  }

  // Steps the runner as its loop does until the view has nothing more to
  // draw (on the scripted clock; a glide or a fade takes well under a
  // second). Frames come every `interval` seconds: a slow machine's 15 a
  // second make the tree take four animation steps per frame.
  void settle(double interval = 1.0 / 15) {
    testsupport::LogCapture quiet;
    const double end = system.clock + 10;
    int restingSteps = 0;
    while (system.clock < end && restingSteps < 3) {
      application->step();
      system.waitUntil(system.clock + interval);
      restingSteps = view()->getEventDispatcher()->atRest() ? restingSteps + 1 : 0;
    }
    ASSERT_GE(restingSteps, 3) << "the editor is still moving after ten seconds";
  }

  void click(Layer* layer) {
    const Rectf r = surfaceRect(layer);
    system.touch(Type::TouchesBegan, 1, r.x + r.width / 2, r.y + r.height / 2);
    system.touch(Type::TouchesEnded, 1, r.x + r.width / 2, r.y + r.height / 2);
    settle();
  }
  void clickAt(double x, double y) {
    system.touch(Type::TouchesBegan, 1, x, y);
    system.touch(Type::TouchesEnded, 1, x, y);
    settle();
  }

  // What the window shows now (the last frame drawn).
  Frame shown(const std::string& artifact) {
    glFinish();
    window->read();
    if (!artifact.empty()) window->writePng(artifactsDir() + "/" + artifact + ".png");
    Frame f;
    f.width = window->width();
    f.height = window->height();
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) f.pixels.push_back(window->at(x, y));
    return f;
  }

  LumoKitView* view() { return delegate->lumoViewController->getView(); }

  static std::string artifactsDir() {
#ifdef TARVO_ARTIFACTS_DIR
    return TARVO_ARTIFACTS_DIR;
#else
    return ".";
#endif
  }

  void newSurface(Size size) {
    window = std::make_unique<testsupport::GLSurface>(static_cast<int>(size.width), static_cast<int>(size.height));
    window->bind();
  }

  std::unique_ptr<testsupport::GLSurface> window;
};

struct Trip {
  const char* name;
  std::vector<Size> sizes;  // the first is the window's size at launch
};

// The picture at rest depends on the window's size alone: after a resize,
// and after a round trip through other shapes, it is the picture of an
// editor started at that size.
TEST_F(StandaloneFramesTest, AtRestAfterResizesTheFrameIsThatOfAFreshEditor) {
  const std::vector<Trip> trips{
      {"single", {{1024, 768}, {800, 600}}},
      {"round-trip", {{1024, 768}, {640, 960}, {1280, 560}, {400, 300}, {1024, 768}}},
  };
  for (const Trip& trip : trips) {
    SCOPED_TRACE(trip.name);
    launch(trip.sizes.front());
    for (size_t i = 1; i < trip.sizes.size(); ++i) {
      resizeTo(trip.sizes[i]);
      settle();
    }
    const Frame after = shown(std::string("standalone-") + trip.name + "-resized");
    launch(trip.sizes.back());
    const Frame fresh = shown(std::string("standalone-") + trip.name + "-fresh");
    std::string where;
    EXPECT_EQ(differing(after, fresh, kTolerance, where), 0) << where;
  }
}

// A pop-up that came and went leaves no trace: its dimming has faded out
// completely and the frame is the one from before it opened.
TEST_F(StandaloneFramesTest, AfterAPopUpClosesTheFrameIsTheOneBeforeIt) {
  launch({1024, 768});
  const Frame before = shown("standalone-before-popups");
  struct PopUp {
    const char* name;
    Layer* opener;
  };
  for (const PopUp& popUp : {PopUp{"browser", editor->presetsSection}, PopUp{"xy-pad", editor->xyButton}}) {
    SCOPED_TRACE(popUp.name);
    click(popUp.opener);
    // A tap on the dimming outside the panel, near the editor's top left
    // corner, closes it.
    const Rectf root = surfaceRect(editor->root);
    clickAt(root.x + 5, root.y + 5);
    const Frame after = shown(std::string("standalone-after-") + popUp.name);
    std::string where;
    EXPECT_EQ(differing(after, before, kTolerance, where), 0) << where;
  }
}

// At the least size the app allows, every button's border and caption stay
// inside the button (its rectangle and the raised face above it), and the
// preset browser's list, selector and buttons do not overlap.
TEST_F(StandaloneFramesTest, AtTheLeastSizeEveryButtonHoldsItsBorderAndCaption) {
  launch(iOSAppDelegate::editorMinimumSize);
  shown("standalone-least-size");
  Graphics& g = editor->g;
  const float reach = g.pixelScale * (editor->global.strokeWeight / 2 + 1.5f);
  // Draws `layer` alone on black and checks where its pixels lie.
  auto drawnInside = [&](Layer* layer, const std::string& what) {
    SCOPED_TRACE(what);
    window->bind();
    glDisable(GL_SCISSOR_TEST);
    g.setupView(true, 0, 0);
    g.clear(glm::vec4(0, 0, 0, 1));
    // The layer draws in its parent's space.
    const Rectf origin = layer->getAbsoluteRect(Rectf(0, 0, 0, 0));
    g.pushMatrix();
    g.translate(origin.x, origin.y, 0);
    layer->_draw();
    g.popMatrix();
    glFinish();
    window->read();
    int x0, y0, x1, y1;
    ASSERT_TRUE(window->litBounds(Rgba{0, 0, 0, 255}, 8, x0, y0, x1, y1));
    const Rectf r = surfaceRect(layer);
    const glm::vec2 raised = editor->global.shadowOffset;
    EXPECT_GE(x0, r.x - raised.x - reach);
    EXPECT_GE(y0, r.y - raised.y - reach);
    EXPECT_LE(x1, r.x + r.width + reach);
    EXPECT_LE(y1, r.y + r.height + reach);
  };
  auto captionInside = [](TFXButton* button) {
    SCOPED_TRACE(button->text);
    const Rectf box = button->captionBox();
    const glm::vec2 raised = button->global.shadowOffset;
    EXPECT_GE(box.x, button->x - raised.x);
    EXPECT_GE(box.y, button->y - raised.y);
    EXPECT_LE(box.x + box.width, button->x + button->width);
    EXPECT_LE(box.y + box.height, button->y + button->height);
    // Shrunk no further than the floor (a caption smaller than that to begin
    // with keeps its size).
    const float natural = button->global.font.getHeight(button->text);
    EXPECT_GE(button->captionScale() * natural,
              std::min(natural, TFXButton::kMinCaptionHeight * button->g.pixelScale) - 0.01f);
    EXPECT_GT(box.width, 0);
  };
  for (TFXButton* button : {editor->xyButton, editor->orderButton, editor->micButton, editor->demoButton}) {
    drawnInside(button, button->text);
    captionInside(button);
  }
  drawnInside(editor->presetsSection, "preset name");

  click(editor->presetsSection);
  PresetModal& browser = *editor->presetModal;
  shown("standalone-least-size-browser");
  const Rectf list = surfaceRect(browser.list);
  const Rectf modal = surfaceRect(&browser);
  std::vector<Layer*> others{browser.selector, browser.titleLabel};
  for (TFXButton* button : {browser.loadButton, browser.saveButton, browser.newButton, browser.deleteButton}) {
    drawnInside(button, button->text);
    captionInside(button);
    others.push_back(button);
  }
  drawnInside(browser.selector, "factory or user");
  EXPECT_GE(list.height, 2 * browser.list->itemHeight);
  for (Layer* other : others) {
    const Rectf r = surfaceRect(other);
    EXPECT_TRUE(r.y + r.height <= list.y || r.y >= list.y + list.height)
        << other->name << " overlaps the list";
    EXPECT_GE(r.x, modal.x);
    EXPECT_LE(r.x + r.width, modal.x + modal.width + 0.01f);
    EXPECT_LE(r.y + r.height, modal.y + modal.height + 0.01f);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, static_cast<float>(g.width));
  }
}

}  // namespace standaloneframes
