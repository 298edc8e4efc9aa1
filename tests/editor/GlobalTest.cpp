/*
 * Tests Global: the metrics a fresh object holds, and what init loads (three colours, three
 * shaders, the font bytes and the app pointer). Further cases cover how doLayout scales fonts and
 * metrics from the panel size and what happens when the font file is missing. The three shaders
 * are also drawn to real pixels. GlobalTest cases read the fixture's global, g and pixels()
 * without calling init themselves, so they expect the fixture to have initialised global.
 */
#include "editor/Global.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/Vbo.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "editor/widgets/WidgetTest.h"

using testsupport::nearColour;
using testsupport::rgba;
using testsupport::WidgetTest;

// A Global that has been through neither init nor doLayout.
TEST(Global, MetricsHoldTheirDefaultsBeforeTheFirstLayout) {
  Global global;
  EXPECT_EQ(global.padding, 10);
  EXPECT_EQ(global.spacing, 10);
  EXPECT_EQ(global.cornerRadius, 6);
  EXPECT_EQ(global.strokeWeight, 2);
  EXPECT_EQ(global.shadowOffset, glm::vec2(0, 0));
  EXPECT_EQ(global.app, nullptr);
  EXPECT_FALSE(global.parameterEdited);
  EXPECT_FALSE(global.presetNameChanged);
}

class GlobalTest : public WidgetTest {};

TEST_F(GlobalTest, InitSetsTheThreeColoursTheShadersAndTheFontBytes) {
  // 0x2E2255, 0x01D1FD and 0xFE2E5A, each channel over 255.
  EXPECT_EQ(global.bgColor, glm::vec4(46 / 255.f, 34 / 255.f, 85 / 255.f, 1));
  EXPECT_EQ(global.accentColor, glm::vec4(1 / 255.f, 209 / 255.f, 253 / 255.f, 1));
  EXPECT_EQ(global.highlightColor, glm::vec4(254 / 255.f, 46 / 255.f, 90 / 255.f, 1));
  // Each shader must exist, have a non-zero program and locate its position attribute. The
  // attributes specific to each shader are checked after the loop.
  for (const auto& shader : {global.sliderShader, global.levelShader, global.vertexColorShader}) {
    ASSERT_TRUE(shader);
    EXPECT_NE(shader->shaderProgram, 0u);
    EXPECT_GE(shader->positionAttr, 0);
  }
  EXPECT_GE(global.sliderShader->colorAttr, 0);
  EXPECT_GE(global.levelShader->texCoordAttr, 0);
  EXPECT_GE(global.vertexColorShader->colorAttr, 0);
  // A TrueType/OpenType file: "OTTO" or version 1.0.
  ASSERT_GE(global.fontData.size(), 4u);
  const bool otto = global.fontData[0] == 'O' && global.fontData[1] == 'T';
  const bool ttf = global.fontData[0] == 0 && global.fontData[1] == 1;
  EXPECT_TRUE(otto || ttf);
}

TEST_F(GlobalTest, InitRemembersTheApp) {
  Global other;
  testsupport::LogCapture quiet;
  auto* app = reinterpret_cast<App*>(&other);  // only stored, never used
  // A second Global is handed the cast pointer and must give back the same address.
  other.init(g, app);
  EXPECT_EQ(other.app, app);
}

TEST_F(GlobalTest, LayoutScalesFontsAndMetricsWithThePanel) {
  struct Case {
    float width, height;
    float font, bigFont, shadow;
    int padding, spacing;
    float cornerRadius;
  };
  // c = (width + height) / 2000. Padding 21 c while height / width < 1.66,
  // else 28 c, truncated; spacing 16 c truncated; shadow 5 c rounded.
  const Case cases[] = {
      {1000, 1000, 60, 90, 5, 21, 16, 10},
      {800, 2000, 84, 126, 7, 39, 22, 14},
      // height / width is 1.66 in single precision, just below 1.66 in
      // double: c = 1.33, padding 21 x 1.33 = 27.93.
      {1000, 1660, 79.8f, 119.7f, 7, 27, 21, 13.3f},
      // Just above: c = 1.335, padding 28 x 1.335 = 37.38.
      {1000, 1670, 80.1f, 120.15f, 7, 37, 21, 13.35f},
      // c = 0.5: a shadow of 2.5 rounds away from zero to 3.
      {600, 400, 30, 45, 3, 10, 8, 5},
      // c = 0.3: shadow 1.5 to 2.
      {300, 300, 18, 27, 2, 6, 4, 3},
  };
  // Font and big font are 60 c and 90 c, the corner radius is 10 c, and the stroke stays 2. For
  // 800 x 2000: c = 1.4 and height / width is 2.5, so padding 28 x 1.4 = 39.2 truncates to 39,
  // spacing 22.4 truncates to 22, and the shadow is 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    testsupport::LogCapture quiet;
    global.doLayout(c.width, c.height);
    // A Font keeps half the size it was loaded at.
    EXPECT_NEAR(global.font.size * 2, c.font, 1e-3);
    EXPECT_NEAR(global.bigFont.size * 2, c.bigFont, 1e-3);
    EXPECT_EQ(global.shadowOffset, glm::vec2(c.shadow, c.shadow));
    EXPECT_EQ(global.padding, c.padding);
    EXPECT_EQ(global.spacing, c.spacing);
    EXPECT_NEAR(global.cornerRadius, c.cornerRadius, 1e-4);
    EXPECT_EQ(global.strokeWeight, 2);
    // A positive width shows the font can still measure text after this layout pass.
    EXPECT_GT(global.font.getWidth("SCENE"), 0);
  }
}

TEST_F(GlobalTest, FontsFollowEveryLayoutPass) {
  global.doLayout(1000, 1000);
  const float small = global.bigFont.getWidth("PRESET");
  // Doubling both sides doubles c and so every font size, so text should measure about twice as
  // wide; the 0.15 margin allows glyph widths that do not scale exactly.
  global.doLayout(2000, 2000);
  const float large = global.bigFont.getWidth("PRESET");
  EXPECT_NEAR(large / small, 2.0f, 0.15f);
  // The big font is 90 c against 60 c.
  EXPECT_GT(global.bigFont.getWidth("PRESET"), global.font.getWidth("PRESET"));
}

TEST_F(GlobalTest, APanelSizeThatIsNotANumberCountsAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  testsupport::LogCapture quiet;
  global.doLayout(nan, 1000);  // c = 0.5
  EXPECT_EQ(global.spacing, 8);
  EXPECT_EQ(global.padding, 14);  // height / width infinite: 28 c
  // An infinite width counts as zero too: with c = 0, every derived metric is 0 whatever height /
  // width comes to.
  global.doLayout(inf, nan);
  EXPECT_EQ(global.spacing, 0);
  EXPECT_EQ(global.padding, 0);
  EXPECT_EQ(global.shadowOffset, glm::vec2(0, 0));
}

TEST_F(GlobalTest, AMissingFontFileLeavesTheBytesEmptyAndTextEmpty) {
  // The data folder is empty, so init finds no font file and its error goes to the captured
  // output.
  testsupport::TempDataFolder empty;
  Global other;
  testsupport::StreamCapture out(1);
  testsupport::LogCapture log;
  other.init(g, nullptr);
  EXPECT_TRUE(other.fontData.empty());
  EXPECT_NE(out.text().find("cannot open file"), std::string::npos);
  // Layout works without a font: at c = 1 padding is 21, yet text measures 0 wide.
  other.doLayout(1000, 1000);
  EXPECT_EQ(other.font.getWidth("PRESET"), 0);
  EXPECT_EQ(other.padding, 21);
  // Drawing from an empty font must leave nothing that litBounds finds against opaque black.
  other.font.drawCentred(g, "PRESET", glm::vec2(100, 50));
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(testsupport::Rgba{0, 0, 0, 255}, 0, x0, y0, x1, y1));
}

// The shaders draw real pixels on a 200 x 100 surface.
TEST_F(GlobalTest, LevelShaderShowsTheBandBetweenCentreAndValue) {
  // One rectangle covers the whole 200 x 100 surface and is redrawn for each case.
  Drawer d;
  d.drawRect(Rectf(0, 0, 200, 100));
  auto vbo = d.createVbo(true, true);
  struct Case {
    float val, centre;
    int lowRow, highRow;  // first and last row in colour, from the top
  };
  // tcy = 1 - texture y: val 0.25 over centre 0 colours the bottom quarter.
  const Case cases[] = {{0.25f, 0, 75, 99}, {0.5f, 0.75f, 25, 49}, {1, 0, 0, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "val " << c.val << " centre " << c.centre);
    g.clear(glm::vec4(0, 0, 0, 1));
    g.setColor(glm::vec4(1, 0, 0, 1));  // drawing sets "color" from the Graphics colour
    global.levelShader->begin();
    // Blue outside the band, red inside it.
    global.levelShader->uniform("bgColor", glm::vec4(0, 0, 1, 1));
    global.levelShader->uniform("color", glm::vec4(1, 0, 0, 1));
    global.levelShader->uniform("val", c.val);
    global.levelShader->uniform("centre", c.centre);
    vbo->draw(g);
    global.levelShader->end();
    auto& p = pixels();
    // Rows 24/26, 48/51 and 73/77 straddle the quarter lines at 25, 50 and 75, so a band ending at
    // the wrong quarter fails; column 100 is the middle.
    for (int row : {0, 24, 26, 48, 51, 73, 77, 99}) {
      const bool band = row >= c.lowRow && row <= c.highRow;
      EXPECT_TRUE(nearColour(p.at(100, row), band ? rgba(1, 0, 0) : rgba(0, 0, 1))) << "row " << row;
    }
  }
}

TEST_F(GlobalTest, VertexColourShaderBlendsEachVertexColourOverTheBackground) {
  Drawer d;
  // Three full-height strips: opaque red, fully transparent, and half-transparent white.
  d.setColor(glm::vec4(1, 0, 0, 1));
  d.drawRect(Rectf(0, 0, 50, 100));
  d.setColor(glm::vec4(0, 0, 0, 0));  // shows the background
  d.drawRect(Rectf(50, 0, 50, 100));
  d.setColor(glm::vec4(1, 1, 1, 0.5f));
  d.drawRect(Rectf(100, 0, 100, 100));
  auto vbo = d.createVbo();
  // Blending is off, so each pixel is the shader's own output rather than blended again over the
  // surface.
  ScopedAlphaBlend opaque(g, false);  // the shader's own output
  global.vertexColorShader->begin();
  global.vertexColorShader->uniform("bgColor", global.bgColor);
  vbo->draw(g);
  global.vertexColorShader->end();
  auto& p = pixels();
  EXPECT_TRUE(nearColour(p.at(25, 50), rgba(1, 0, 0, 1)));
  const glm::vec4 bg = global.bgColor;
  EXPECT_TRUE(nearColour(p.at(75, 50), rgba(bg.r, bg.g, bg.b, 1)));
  // 0.5 x 0.5 + background x 0.5, alpha 0.25 + 0.5.
  const glm::vec4 half = glm::vec4(1, 1, 1, 0.5f) * 0.5f + bg * 0.5f;
  // With bgColor (46, 34, 85) / 255: red 0.5 + 0.090 = 0.590, green 0.567, blue 0.667, alpha 0.75.
  EXPECT_TRUE(nearColour(p.at(150, 50), rgba(half.r, half.g, half.b, half.a)));
}

TEST_F(GlobalTest, SliderShaderPlacesEachInstanceAtItsOffsetAndTintsIt) {
  Drawer d;
  // One rectangle from x 10 to 30; offsets 50 and 120 place copies at 60..80 and 130..150.
  d.setColor(glm::vec4(1, 1, 0, 1));
  d.drawRect(Rectf(10, 10, 20, 80));
  auto vbo = d.createVbo();
  glm::vec2 offsets[16] = {};
  offsets[1] = glm::vec2(50, 0);
  offsets[2] = glm::vec2(120, 0);
  g.setColor(glm::vec4(1, 0, 1, 1));  // times yellow gives red
  global.sliderShader->begin();
  global.sliderShader->uniform("offsets", offsets, 16);
  global.sliderShader->uniform("wiggle", 0.0f);
  global.sliderShader->uniform("t", 0.0f);
  // Three instances, so only offsets 0 to 2 take part.
  vbo->draw(g, Vbo::UNSET, 3);
  global.sliderShader->end();
  auto& p = pixels("global-slider-shader");
  // 20, 70 and 140 are the centres of the copies, while 45, 100 and 170 lie in the gaps and past
  // the last copy.
  for (int x : {20, 70, 140}) EXPECT_TRUE(nearColour(p.at(x, 50), rgba(1, 0, 0))) << x;
  for (int x : {45, 100, 170}) EXPECT_TRUE(nearColour(p.at(x, 50), rgba(0, 0, 0))) << x;
}

TEST_F(GlobalTest, SliderShaderWiggleSqueezesTheShapeTowardsItsOrigin) {
  Drawer d;
  d.drawRect(Rectf(0, 0, 100, 100));
  auto vbo = d.createVbo();
  glm::vec2 offsets[16] = {};
  // White, so lit pixels read white.
  g.setColor(1);
  global.sliderShader->begin();
  global.sliderShader->uniform("offsets", offsets, 16);
  global.sliderShader->uniform("wiggle", 1.0f);
  global.sliderShader->uniform("t", 0.0f);  // angle sin(0) x 0.02 = 0
  vbo->draw(g);
  global.sliderShader->end();
  // Each squeezed edge is probed two pixels inside and two outside: 79 and 83 around x 81, 89 and
  // 93 around y 91.
  auto& p = pixels();
  // x squeezed to 81, y to 91.
  EXPECT_TRUE(nearColour(p.at(79, 50), rgba(1, 1, 1)));
  EXPECT_TRUE(nearColour(p.at(83, 50), rgba(0, 0, 0)));
  EXPECT_TRUE(nearColour(p.at(50, 89), rgba(1, 1, 1)));
  EXPECT_TRUE(nearColour(p.at(50, 93), rgba(0, 0, 0)));
}
