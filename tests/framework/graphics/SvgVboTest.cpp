/*
 * Checks that SvgVbo turns an SVG file into a Vbo of triangles sized at two pixels per viewBox
 * unit times a scale, with or without the file's fill colours, and draws it at a pixel offset with
 * the current colour multiplying its own. The fixture writes small SVG documents into a temporary
 * folder, and each test reads the result back from GLTest's framebuffer through pixels(). A
 * missing file leaves a zero-sized icon with a null vbo whose draws only log. The editor's shipped
 * icons are loaded from the source tree's data folder and spot-checked at known pixels.
 */
#include "framework/graphics/SvgVbo.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/graphics/ScopedAlphaBlend.h"
#include "framework/graphics/SvgDoc.h"
#include "framework/graphics/Vbo.h"
#include "support/GLTest.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::LogCapture;
using testsupport::Rgba;
using testsupport::near;
using testsupport::kBlack;

namespace {

// Builds the path from the TARVO_SOURCE_DIR macro, not from the working directory.
std::string icon(const std::string& name) { return std::string(TARVO_SOURCE_DIR) + "/data/" + name; }

}  // namespace

class SvgVboTest : public GLTest {
 protected:
  // Writes SVG text to a file and returns its absolute path.
  std::string file(const std::string& body, const std::string& viewBox = "0 0 50 20") {
    // The counter gives each call its own name, icon0.svg then icon1.svg, so a test that writes
    // two documents never overwrites the first.
    const std::string path = folder.path() + "/icon" + std::to_string(files++) + ".svg";
    // The ofstream is a temporary destroyed at the end of this statement, which flushes and closes
    // the file before its path is handed to a loader.
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << viewBox << "\">" << body
                        << "</svg>";
    return path;
  }
  // A 10 by 10 square at the origin in file units: 20 by 20 pixels at scale 1.
  std::string redSquare() { return file("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"); }

  // Owns the directory that every written SVG lands in.
  testsupport::TempFolder folder;
  int files = 0;
};

TEST_F(SvgVboTest, SizeFollowsTheViewBoxAtTwoPixelsPerUnitTimesTheScale) {
  const std::string path = file("<rect width=\"5\" height=\"5\" fill=\"#ffffff\"/>");
  SvgVbo full(path, 1, false);
  // Default viewBox of 50 by 20 units: 50 x 2 x 1 = 100 and 20 x 2 x 1 = 40.
  EXPECT_EQ(full.width, 100);
  EXPECT_EQ(full.height, 40);
  SvgVbo small(path, 0.1f, false);
  // At scale 0.1: 50 x 2 x 0.1 = 10 and 20 x 2 x 0.1 = 4; float comparison allows for the rounding
  // of 0.1.
  EXPECT_FLOAT_EQ(small.width, 10);
  EXPECT_FLOAT_EQ(small.height, 4);
  ASSERT_TRUE(small.vbo);
  // The geometry is scaled too: the square's far corner at 5 x 0.2 = 1.
  SVGDoc doc;
  ASSERT_TRUE(doc.load(path));
  // 0.2 is two pixels per unit times the small icon's 0.1 scale.
  doc.scale(0.2f);
  std::vector<glm::vec2> positions;
  std::vector<glm::vec4> colors;
  std::vector<unsigned int> indices;
  doc.getTriangles(positions, colors, indices);
  EXPECT_EQ(positions[2], glm::vec2(1, 1));
}

TEST_F(SvgVboTest, ColoursAreKeptOrLeftOut) {
  SvgVbo coloured(redSquare(), 1, false);
  SvgVbo plain(redSquare(), 1, true);
  ASSERT_TRUE(coloured.vbo && plain.vbo);
  // A rectangle gives four corners, one colour per corner, and six indices for two triangles.
  EXPECT_EQ(coloured.vbo->numVerts, 4u);
  EXPECT_EQ(coloured.vbo->numColors, 4u);
  EXPECT_EQ(coloured.vbo->numIndices, 6u);
  // With colours left out no colour buffer is created at all, so drawing must take the current
  // colour.
  EXPECT_EQ(plain.vbo->numColors, 0u);
  EXPECT_EQ(plain.vbo->colorBuffer, 0u);
  EXPECT_EQ(plain.vbo->mode, Vbo::UNSET);
}

TEST_F(SvgVboTest, FillColourTimesTheCurrentColourReachesThePixels) {
  SvgVbo square(redSquare(), 1, false);
  // White current colour, so the pixels show the file's red unchanged.
  g.setColor(1);
  square.draw(g, 0, 0);
  auto& px = pixels();
  // (10, 10) lies inside the 20 by 20 pixel square; (25, 10) is past its right edge.
  EXPECT_TRUE(near(px.at(10, 10), Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(near(px.at(25, 10), kBlack));
  // Halving the current colour halves the icon's own colour.
  resize(200, 100);
  g.setColor(0.5f, 0.5f, 0.5f, 1);
  square.draw(g, 0, 0);
  // 255 x 0.5 = 127.5, which near() accepts as 128.
  EXPECT_TRUE(near(pixels().at(10, 10), Rgba{128, 0, 0, 255}));
}

TEST_F(SvgVboTest, IconWithoutColoursTakesTheCurrentColour) {
  SvgVbo square(redSquare(), 1, true);
  g.setColor(0, 1, 0, 1);
  square.draw(g, 0, 0);
  // The file's red is gone: the green comes wholly from the current colour.
  EXPECT_TRUE(near(pixels().at(10, 10), Rgba{0, 255, 0, 255}));
}

TEST_F(SvgVboTest, DrawingAtAPointMovesTheIconAndRestoresTheMatrix) {
  SvgVbo square(redSquare(), 1, false);
  // Saved to prove that draw undoes the translation it applies and leaves no pushed matrix behind.
  const glm::mat4 before = g.modelMatrixStack.curr;
  g.setColor(1);
  square.draw(g, 0, 0);
  EXPECT_EQ(g.modelMatrixStack.curr, before);
  EXPECT_TRUE(g.modelMatrixStack.stack.empty());
  auto& at0 = pixels();
  // Drawn at (0, 0) the square covers pixels 0 to 19, so (22, 22) stays black.
  EXPECT_TRUE(near(at0.at(2, 2), Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(near(at0.at(22, 22), kBlack));

  resize(200, 100);
  square.draw(g, 5, 5);
  EXPECT_EQ(g.modelMatrixStack.curr, before);
  EXPECT_TRUE(g.modelMatrixStack.stack.empty());
  auto& at5 = pixels();
  EXPECT_TRUE(near(at5.at(2, 2), kBlack));
  EXPECT_TRUE(near(at5.at(22, 22), Rgba{255, 0, 0, 255}));
  int x0, y0, x1, y1;
  // The lit box runs from 5 to 24, twenty pixels starting exactly at the draw point.
  ASSERT_TRUE(at5.litBounds(kBlack, 8, x0, y0, x1, y1));
  EXPECT_EQ(x0, 5);
  EXPECT_EQ(y0, 5);
  EXPECT_EQ(x1, 24);
  EXPECT_EQ(y1, 24);
}

TEST_F(SvgVboTest, MissingFileLeavesAnEmptyIconThatSaysSo) {
  const std::string path = folder.path() + "/missing.svg";
  LogCapture log;
  SvgVbo missing(path, 1, false);
  // Snapshot of the construction's log, so the draws' output below can be compared on its own.
  const std::string construction = log.text();
  EXPECT_NE(construction.find("[error] ERROR: could not load svg - pu_gi says "), std::string::npos);
  EXPECT_NE(construction.find("[error] ERROR: couldn't load SVG file " + path + "\n"), std::string::npos);
  // A failed load leaves width and height at 0 and no vbo instead of throwing.
  EXPECT_EQ(missing.width, 0);
  EXPECT_EQ(missing.height, 0);
  EXPECT_FALSE(missing.vbo);
  // Each draw of the empty icon logs once and draws nothing; two draws give two lines.
  missing.draw(g, 0, 0);
  missing.draw(g, 3, 3);
  EXPECT_EQ(log.text().substr(construction.size()), "[error] SvgVbo: vbo is null\n[error] SvgVbo: vbo is null\n");
}

// The editor's three icons, drawn for a person to look at and checked at a
// few pixels whose colour the artwork fixes.
TEST_F(SvgVboTest, EditorIconsRender) {
  struct Case {
    const char* name;
    float scale;
    bool noColours;
    // Bounds on width / height, checking the artwork's shape survived loading.
    float minAspect, maxAspect;
  };
  const Case cases[] = {
      {"tarvo-fx.svg", 1, false, 3, 8},
      {"cog.svg", 1, true, 1, 1},
      {"orvane-logo.svg", 1, false, 0.8f, 1.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto svg = std::make_shared<SvgVbo>(icon(c.name), c.scale, c.noColours);
    // An empty log means the loader reported nothing at all for the shipped artwork.
    EXPECT_EQ(log.text(), "");  // read without a single complaint
    ASSERT_TRUE(svg->vbo);
    EXPECT_GT(svg->vbo->numIndices, 0u);
    const float aspect = svg->width / svg->height;
    EXPECT_GE(aspect, c.minAspect);
    EXPECT_LE(aspect, c.maxAspect);
    // A 10-pixel margin on every side of the icon, which is drawn at (10, 10).
    resize(static_cast<int>(svg->width) + 20, static_cast<int>(svg->height) + 20);
    // Filled with the panel colour so that holes and corners show it, as the panel checks below
    // expect.
    g.clear(glm::vec4(46 / 255.f, 34 / 255.f, 85 / 255.f, 1));  // the editor's panel colour
    g.setColor(1);
    {
      // The blend object lives only for this block, so blending covers just the icon's draw over
      // the panel.
      ScopedAlphaBlend blend(g, true);
      svg->draw(g, 10, 10);
    }
    auto& px = pixels(std::string("icon-") + c.name);
    const Rgba panel{46, 34, 85, 255};
    if (std::string(c.name) == "cog.svg") {
      // The cog's probes are given directly in pixels, already including the 10-pixel margin.
      EXPECT_TRUE(near(px.at(110, 110), panel));            // the hole
      EXPECT_TRUE(near(px.at(110, 110 - 70), Rgba{255, 255, 255, 255}));  // the ring
      EXPECT_TRUE(near(px.at(110, 110 - 88), Rgba{255, 255, 255, 255}));  // a tooth
      EXPECT_TRUE(near(px.at(15, 15), panel));              // the corner
    } else if (std::string(c.name) == "tarvo-fx.svg") {
      // Probes given in file units map to pixels as 10 + 2 x unit: the T's bar at (30, 10) is read
      // at pixel (70, 30).
      EXPECT_TRUE(near(px.at(10 + 2 * 30, 10 + 2 * 10), Rgba{1, 209, 253, 255}));   // the T's bar
      EXPECT_TRUE(near(px.at(10 + 2 * 258, 10 + 2 * 40), panel));                  // the O's hole
      EXPECT_TRUE(near(px.at(10 + 2 * 325, 10 + 2 * 10), Rgba{254, 46, 90, 255}));  // the F's bar
    } else {
      EXPECT_TRUE(near(px.at(10 + 2 * 150, 10 + 2 * 150), panel));                 // the hub's dot
      EXPECT_TRUE(near(px.at(10 + 2 * 150, 10 + 2 * 135), Rgba{255, 255, 255, 255}));  // the hub
      EXPECT_TRUE(near(px.at(10 + 2 * 266, 10 + 2 * 150), Rgba{1, 209, 253, 255}));    // the ring
      EXPECT_TRUE(near(px.at(10 + 2 * 150, 10 + 2 * 70), Rgba{254, 46, 90, 255}));     // the upper vane
      // The stroke reaches the pixels as well as the fills: (150, 4) on the rim is white while
      // (150, 8) just inside shows the panel.
      EXPECT_TRUE(near(px.at(10 + 2 * 150, 10 + 2 * 4), Rgba{255, 255, 255, 255}));    // the rim's stroke
      EXPECT_TRUE(near(px.at(10 + 2 * 150, 10 + 2 * 8), panel));                       // inside the rim
    }
  }
}
