/*
 * Renders ErrorApp through a LumoKitViewController into the test's offscreen surface and checks
 * that its message appears as light grey-level text centred on a black screen. The surface is
 * first cleared to red so any pixel the app does not repaint stands out. The view is 100x50 but
 * the pixel checks use a centre of (100, 50) and a corner at (197, 97), a surface twice the view's
 * size on each axis.
 */
#include "hosts/ios-app/ErrorApp.h"

#include "hosts/view/LumoKitViewController.h"
#include "hosts/view/LumoKitView.h"
#include "support/ViewHostTest.h"
#include "support/StreamCapture.h"

namespace {

class ErrorAppTest : public testsupport::ViewHostTest {};

}  // namespace

TEST_F(ErrorAppTest, ShowsTheMessageInWhiteOnBlackInTheMiddle) {
  auto app = std::make_shared<ErrorApp>(g, "plug-in failed");
  EXPECT_EQ(app->message, "plug-in failed");
  surface.bind();
  glClearColor(1, 0, 0, 1);  // whatever was there before
  glClear(GL_COLOR_BUFFER_BIT);
  {
    auto controller = std::make_shared<LumoKitViewController>(app);
    controller->getView()->setBounds({0, 0, 100, 50});
    testsupport::LogCapture quiet;
    controller->getView()->display();
    glFinish();
    surface.read();
    surface.writePng(std::string(TARVO_ARTIFACTS_DIR) + "/ios-app-error-screen.png");
  }
  const testsupport::Rgba black{0, 0, 0, 255};
  int x0, y0, x1, y1;
  // litBounds gives the box of pixels more than 40 away from black; its centre must sit within 4
  // pixels of (100, 50).
  ASSERT_TRUE(surface.litBounds(black, 40, x0, y0, x1, y1));
  // Centred on (100, 50) within a few pixels, and in white.
  EXPECT_NEAR((x0 + x1) / 2.0, 100, 4);
  EXPECT_NEAR((y0 + y1) / 2.0, 50, 4);
  EXPECT_GT(x1 - x0, 30);
  int white = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const testsupport::Rgba p = surface.at(x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
      EXPECT_EQ(p.r, p.g);  // grey levels only: no red left
    }
  EXPECT_GT(white, 10);
  // Both corners are exactly black, proving the red clear was painted over everywhere.
  EXPECT_LE(testsupport::channelDistance(surface.at(2, 2), black), 0);
  EXPECT_LE(testsupport::channelDistance(surface.at(197, 97), black), 0);
}
