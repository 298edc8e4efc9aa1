#include "editor/browser/SettingsModal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/browser/Credits.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/widgets/WidgetTest.h"
#include "framework/ui/RootLayer.h"
#include "framework/ui/Scroller.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

using testsupport::nearColour;
using testsupport::pixelBounds;
using testsupport::Rgba;

namespace {

// A stand-in xdg-open first on PATH that records each URL it is given.
class FakeOpener {
 public:
  FakeOpener() : path_("PATH", folder_.path()), record_(folder_.path() + "/record") {
    const std::string script = folder_.path() + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; echo \"$1\"; } >> '" << record_ << "'\n";
    chmod(script.c_str(), 0755);
  }

  // The record once it holds `lines` lines (up to 10 s).
  std::string waitFor(int lines) const {
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(record_);
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      if (std::count(s.begin(), s.end(), '\n') >= lines) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

 private:
  testsupport::TempFolder folder_;
  testsupport::ScopedEnvironmentVariable path_;
  std::string record_;
};

}  // namespace

// The panel in a root the size of the surface; Global at c = 1 (padding
// 21, spacing 16).
class SettingsModalTest : public testsupport::WidgetTest {
 protected:
  void open(int w, int h) {
    resize(w, h);
    root.set(0, 0, static_cast<float>(w), static_cast<float>(h));
    panel->show();
  }
  // Taps at a layer's centre, in its parent's space (the panel's children
  // sit in the panel's space).
  void tap(const Layer* child) {
    const float cx = panel->x + child->x + child->width / 2;
    const float cy = panel->y + child->y + child->height / 2;
    root._touchDown(cx, cy, 0);
    root._touchUp(cx, cy, 0);
  }
  float titleHeight() const { return global.bigFont.getHeight("EXTRAS"); }

  RootLayer root{g};
  SettingsModal* panel = [this] {
    auto* p = new SettingsModal(global, g);
    root.addChild(p);
    return p;
  }();
};

TEST_F(SettingsModalTest, BuiltHiddenWithItsChildrenInOrder) {
  EXPECT_FALSE(panel->visible);
  ASSERT_EQ(panel->getNumChildren(), 4);
  EXPECT_EQ(panel->getChild(0), panel->titleLabel);
  EXPECT_EQ(panel->getChild(1), panel->scroller);
  EXPECT_EQ(panel->getChild(2), panel->helpButton);
  EXPECT_EQ(panel->getChild(3), panel->okButton);
  EXPECT_EQ(panel->titleLabel->name, "EXTRAS");
  EXPECT_EQ(panel->helpButton->text, "HELP");
  EXPECT_EQ(panel->okButton->text, "OK");
  EXPECT_TRUE(panel->scroller->showScrollbar);
  EXPECT_EQ(panel->scroller->color, glm::vec4(0, 0, 0, 0.5f));
  ASSERT_EQ(panel->scroller->content->getNumChildren(), 1);
  EXPECT_EQ(panel->scroller->content->getChild(0), panel->credits);
  EXPECT_EQ(panel->credits->names.size(), 10u);
  // Built before any layout: the default padding of 10.
  Global fresh;
  Credits credits(fresh, g);
  EXPECT_EQ(credits.width, 100);
  EXPECT_EQ(credits.height, 120);
}

// Half the window's width, its height less 4 x padding, centred; the title
// 2 T high, the buttons 5 T by 3 T side by side at the bottom, the scroller
// taking the rest.
TEST_F(SettingsModalTest, LayoutFollowsTheWindow) {
  open(800, 600);
  const float t = titleHeight();
  ASSERT_GT(t, 10);
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(panel->width, 400);
  EXPECT_EQ(panel->height, 600 - 84);
  EXPECT_EQ(panel->x, 200);
  EXPECT_EQ(panel->y, 42);
  const TFXLabel& title = *panel->titleLabel;
  EXPECT_EQ(title.y, 0);
  EXPECT_EQ(title.width, 400);
  EXPECT_NEAR(title.height, 2 * t, 1);
  const TFXButton& help = *panel->helpButton;
  const TFXButton& ok = *panel->okButton;
  EXPECT_NEAR(help.width, 5 * t, 1);
  EXPECT_NEAR(help.height, 3 * t, 1);
  EXPECT_NEAR(ok.width, 5 * t, 1);
  EXPECT_EQ(help.y, ok.y);
  EXPECT_NEAR(help.y + help.height, 516, 1);
  EXPECT_NEAR(ok.x - (help.x + help.width), 16, 1);
  EXPECT_NEAR((help.x + ok.x + ok.width) / 2, 200, 1);
  const Scroller& scroller = *panel->scroller;
  EXPECT_EQ(scroller.x, 0);
  EXPECT_EQ(scroller.width, 400);
  EXPECT_NEAR(scroller.y, title.height + 21, 1);
  EXPECT_NEAR(scroller.y + scroller.height, help.y - 21, 1);
  EXPECT_EQ(panel->credits->width, 400);
  EXPECT_EQ(panel->credits->height, 12 * 21);
  EXPECT_EQ(scroller.content->height, 12 * 21);

  // Every show lays the panel out for the current window.
  panel->close();
  open(600, 900);
  EXPECT_EQ(panel->width, 300);
  EXPECT_EQ(panel->height, 900 - 84);
  EXPECT_EQ(panel->credits->width, 300);
}

// HELP opens the help pages with the system's opener and leaves the panel
// open; OK closes it.
TEST_F(SettingsModalTest, HelpOpensTheHelpPagesAndOkCloses) {
  FakeOpener opener;
  open(800, 600);
  int done = 0;
  panel->modalDone = [&done] { ++done; };
  tap(panel->helpButton);
  EXPECT_EQ(opener.waitFor(2), "1\nhttps://help.tarvofx.app/tarvofx/help/\n");
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(done, 0);
  tap(panel->okButton);
  EXPECT_FALSE(panel->visible);
  EXPECT_EQ(done, 1);
}

// On a low window the credits do not fit: they scroll, and the scrollbar
// shows at the scroller's right edge. Where they fit, neither.
TEST_F(SettingsModalTest, CreditsScrollOnlyWhenTheyDoNotFit) {
  struct Case {
    int w, h;
    bool scrolls;
  };
  for (const Case c : {Case{800, 360, true}, Case{800, 1000, false}}) {
    open(c.w, c.h);
    const Scroller& scroller = *panel->scroller;
    ASSERT_EQ(scroller.content->height > scroller.height, c.scrolls) << c.h;
    const float sx = panel->x + scroller.x, sy = panel->y + scroller.y;
    // Let the dimming settle, then look for the scrollbar.
    for (int i = 0; i < 12; ++i) root._update();
    g.clear(glm::vec4(0, 0, 0, 1));
    root._draw();
    auto& px = pixels(c.scrolls ? "settings-modal-scrolling" : "settings-modal");
    const Rgba bar = px.at(int(sx + scroller.width - 15), int(sy + 15));
    const Rgba beside = px.at(int(sx + scroller.width - 30), int(sy + 15));
    if (c.scrolls) {
      EXPECT_GT(bar.r, beside.r + 10) << "scrollbar";
    } else {
      EXPECT_TRUE(nearColour(bar, beside)) << "no scrollbar";
    }
    // Drag the credits up by 100 pixels and let go.
    root._touchDown(sx + 50, sy + scroller.height - 5, 1);
    for (int i = 1; i <= 10; ++i) root._touchMoved(sx + 50, sy + scroller.height - 5 - 10 * i, 1);
    root._touchUp(sx + 50, sy + scroller.height - 105, 1);
    for (int i = 0; i < 300; ++i) root._update();
    if (c.scrolls) {
      EXPECT_LT(scroller.content->y, -1) << "scrolled";
      EXPECT_GE(scroller.content->y, scroller.height - scroller.content->height - 0.5f);
    } else {
      EXPECT_NEAR(scroller.content->y, 0, 0.5f);
    }
    panel->close();
  }
}

// The heading and the ten lines are centred on the credits and one padding
// apart, with one padding above the heading and below the last line.
TEST_F(SettingsModalTest, CreditsDrawCentredLinesOnePaddingApart) {
  resize(400, 300);
  Credits credits(global, g);
  credits.set(50, 10, 300, credits.contentHeight());
  credits.draw();
  auto& px = pixels("credits");
  int x0, y0, x1, y1;
  ASSERT_TRUE(pixelBounds(px, 0, 0, 399, 299, [](Rgba c) { return c.r > 100; }, x0, y0, x1, y1));
  EXPECT_NEAR((x0 + x1) / 2.0, 200, 4);
  // Centres from y + P to y + 11 P; the text's half height beyond each.
  const float half = global.font.getHeight("C") / 2;
  EXPECT_NEAR(y0, 10 + 21 - half, 4);
  EXPECT_NEAR(y1, 10 + 11 * 21 + half, 6);
  EXPECT_LT(y1, 10 + 12 * 21);
}
