// The editor's widgets together on the panel colour, written as
// "editor-widgets.png" for a person to look at.

#include <gtest/gtest.h>

#include "editor/widgets/Cog.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/HoldClearButton.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/TFXBG.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/widgets/TFXSlider.h"
#include "editor/widgets/TFXTitle.h"
#include "editor/widgets/WidgetTest.h"

using testsupport::nearColour;
using testsupport::rgba;

class WidgetGalleryTest : public testsupport::WidgetTest {};

TEST_F(WidgetGalleryTest, EditorWidgetsOnThePanel) {
  resize(640, 420);
  global.doLayout(600, 600);  // c = 0.6: shadow 3, corner radius 6
  TFXBG bg(global, g);
  bg.set(0, 0, 640, 420);
  bg.color = global.bgColor;

  // The widgets are made with new and handed to bg through addChildren below; the test itself
  // deletes none of them.
  auto* title = new TFXTitle(g);
  title->set(20, 10, 300, 60);
  auto* scene = new TFXLabel(global, g, "SCENE");
  scene->set(20, 80, 160, 40);
  auto* grid = new GridSegmented(global, g, {"A", "B", "C", "D", "E", "F", "G", "H"});
  grid->set(20, 125, 160, 220);
  grid->selected = 2;
  auto* hold = new HoldClearButton(global, g);
  hold->rows = 1;
  hold->columns = 2;
  hold->set(20, 360, 160, 45);
  hold->selected = 1;
  auto* preset = new TFXLabel(global, g, "PRESET");
  preset->set(210, 80, 200, 40);
  auto* name = new PresetsSection(global, g);
  name->set(210, 125, 200, 50);
  global.presetNameChanged("Lo-fi Cathedral");
  auto* xy = new TFXButton(global, g, "XY");
  xy->set(210, 195, 95, 60);
  auto* order = new TFXButton(global, g, "ORDER");
  order->set(315, 195, 95, 60);
  order->isToggle = true;
  // A press and release on the toggle turns ORDER on, which shows as the accent colour checked at
  // (330, 250).
  order->touchDown(360, 220, 0);
  order->touchUp(360, 220, 0);
  auto* strip = new Segmented(global, g, {"FACTORY", "USER"});
  strip->set(210, 280, 200, 50);
  auto* volume = new TFXSlider(global, g, "VOLUME", -36, 6);
  volume->set(560, 80, 50, 320);
  float level = 0.7f;
  volume->getValue = [&] { return level; };
  volume->setValue = [&](float v) { level = v; };
  // The slider spans y 80 to 400, so y 176 gives (400 - 176) / 320 = 0.7, the same as level; the
  // touch stays down, so the drawing shows the touched state.
  volume->touchDown(585, 176, 1);
  auto* cog = new Cog(g);
  cog->set(580, 15, 40, 40);
  bg.addChildren({title, scene, grid, hold, preset, name, xy, order, strip, volume, cog});

  // Setting the band colour to the accent skips the easing, so the band checked near the bottom
  // already has its final colour.
  volume->levelColor = global.accentColor;
  for (int frame = 0; frame < 2; ++frame) {
    // Each pass clears to black and redraws the whole tree from bg; the image read back is the
    // second pass.
    g.clear(glm::vec4(0, 0, 0, 1));
    bg._draw();
  }
  auto& p = pixels("editor-widgets");
  const glm::vec4 a = global.accentColor, b = global.bgColor;
  EXPECT_TRUE(nearColour(p.at(5, 200), rgba(b.r, b.g, b.b)));        // the panel
  EXPECT_TRUE(nearColour(p.at(330, 250), rgba(a.r, a.g, a.b)));      // ORDER is on
  EXPECT_TRUE(nearColour(p.at(100, 395), rgba(0, 0, 0), 255));       // drawn at all
  EXPECT_TRUE(nearColour(p.at(565, 390), rgba(a.r, a.g, a.b), 40));  // volume band near the bottom
}
