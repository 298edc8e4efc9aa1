// What the plug-in's editor shows in its host's window once it has come to
// rest, read back from the X server: after the host resized it, and after a
// pop-up came and went.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "EditorUiTest.h"
#include "editor/widgets/PresetsSection.h"
#include "framework/ui/EventDispatcher.h"
#include "framework/ui/RootLayer.h"
#include "hosts/view/LumoKitView.h"
#include "support/GLContext.h"

namespace {

using testsupport::Rgba;
using testsupport::WindowImage;

// Text is drawn from a glyph atlas filled in the order glyphs are first
// measured or drawn; rotated captions may differ by one step there.
constexpr int kGlyphTolerance = 1;

int colourDistance(Rgba a, Rgba b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Pixels that differ by more than kGlyphTolerance; the first one in `where`.
int differing(const WindowImage& a, const WindowImage& b, std::string& where) {
  if (a.width != b.width || a.height != b.height) {
    where = "sizes differ";
    return a.width * a.height;
  }
  int n = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (colourDistance(a.at(x, y), b.at(x, y)) <= kGlyphTolerance) continue;
      if (n++ == 0) {
        const Rgba p = a.at(x, y), q = b.at(x, y);
        where = "first at " + std::to_string(x) + "," + std::to_string(y) + ": (" + std::to_string(p.r) + "," +
                std::to_string(p.g) + "," + std::to_string(p.b) + ") against (" + std::to_string(q.r) + "," +
                std::to_string(q.g) + "," + std::to_string(q.b) + ")";
      }
    }
  }
  return n;
}

class Lv2UiFramesTest : public testsupport::EditorUiTest {
 protected:
  // Idles as a host does, without exposing the window, until the editor has
  // the host window's size and nothing more to draw.
  void settle(Lv2EditorUI& ui, int width, int height) {
    testsupport::LogCapture quiet;
    EventDispatcher& dispatcher = *ui.controller().getGLView()->getEventDispatcher();
    ASSERT_TRUE(idleUntil([&] { return ui.idle(); },
                          [&] { return ui.width() == width && ui.height() == height && dispatcher.atRest(); }))
        << "the editor is not at rest at " << width << "x" << height;
  }
};

// Once at rest after the host's resizes (one, or a round trip through other
// shapes), the editor shows the frame an editor opened at that size shows.
TEST_F(Lv2UiFramesTest, AtRestAfterTheHostsResizesTheFrameIsThatOfAFreshEditor) {
  const std::vector<std::pair<int, int>> trip{{1100, 700}, {700, 500}, {1300, 420}, {1024, 256}, {1100, 700}};
  Lv2EditorUI& ui = open();
  settle(ui, trip.front().first, trip.front().second);
  for (size_t i = 1; i < trip.size(); ++i) {
    resizeWindow(host, trip[i].first, trip[i].second);
    settle(ui, trip[i].first, trip[i].second);
    if (i == 1) {
      const WindowImage once = capture(ui.window());
      ASSERT_TRUE(once.writePng(artifactsDir() + "/lv2ui-resized-once.png"));
      const testsupport::XWindowId otherHost = makeHostWindow(trip[i].first, trip[i].second);
      {
        Lv2EditorUI& other = open(otherHost);
        settle(other, trip[i].first, trip[i].second);
        const WindowImage fresh = capture(other.window());
        std::string where;
        EXPECT_EQ(differing(once, fresh, where), 0) << "after one resize: " << where;
      }
      testsupport::LogCapture quiet;
      uis.pop_back();
      destroyWindow(otherHost);
    }
  }
  const WindowImage after = capture(ui.window());
  ASSERT_TRUE(after.writePng(artifactsDir() + "/lv2ui-round-trip.png"));
  {
    testsupport::LogCapture quiet;
    uis.clear();
  }
  Lv2EditorUI& fresh = open();
  settle(fresh, trip.back().first, trip.back().second);
  const WindowImage freshImage = capture(fresh.window());
  ASSERT_TRUE(freshImage.writePng(artifactsDir() + "/lv2ui-fresh.png"));
  std::string where;
  EXPECT_EQ(differing(after, freshImage, where), 0) << "after the round trip: " << where;
}

// The preset browser opened and closed by a click on the dimming: once at
// rest the frame is the one from before it opened.
TEST_F(Lv2UiFramesTest, AfterAPopUpClosesTheFrameIsTheOneBeforeIt) {
  Lv2EditorUI& ui = open();
  settle(ui, 1100, 700);
  const WindowImage before = capture(ui.window());
  click(ui, *editorOf(ui).presetsSection);
  settle(ui, 1100, 700);
  // The editor's root fills the window; its corner lies outside the panel.
  clickAt(ui, 5, 5);
  settle(ui, 1100, 700);
  const WindowImage after = capture(ui.window());
  ASSERT_TRUE(after.writePng(artifactsDir() + "/lv2ui-after-browser.png"));
  std::string where;
  EXPECT_EQ(differing(after, before, where), 0) << where;
}

}  // namespace
