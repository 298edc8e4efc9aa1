/*
 * Checks Graphics first without drawing, on its colour helper and its view and model matrices,
 * then through GraphicsPixels, which draws with the fixture's Graphics g and reads the surface
 * back with pixels(), whose at(x, y) uses the drawing calls' own coordinates. The matrix checks go
 * through toNdc, which applies the same MVP the drawing uses.
 */
#include "framework/graphics/Graphics.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "support/GLTest.h"
#include "support/StreamCapture.h"
#include "framework/graphics/ScopedAlphaBlend.h"
#include "framework/graphics/Shader.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::LogCapture;
using testsupport::Rgba;
using testsupport::near;
using testsupport::kBlack;

namespace {

// Divides by w because the projection is a perspective one, giving coordinates in -1..1.
glm::vec2 toNdc(const Graphics& g, glm::vec3 p) {
  const glm::vec4 clip = g.getMVP() * glm::vec4(p, 1.0f);
  return glm::vec2(clip) / clip.w;
}

}  // namespace

TEST(Graphics, HexColorSplitsChannels) {
  // 0x2E = 46 red, 0x22 = 34 green, 0x55 = 85 blue, each over 255.
  const glm::vec4 c = hexColor(0x2E2255, 1.0f);
  EXPECT_FLOAT_EQ(c.r, 46 / 255.0f);
  EXPECT_FLOAT_EQ(c.g, 34 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 85 / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(Graphics, CameraMapsPixelsToTheSurface) {
  Graphics g;
  g.width = 1000;
  g.height = 500;
  // The y flip maps the pixel origin to the top-left (-1, 1) and (1000, 500) to the bottom-right
  // (1, -1).
  g.setupView(true, 0, 0);
  struct Case {
    glm::vec3 point;
    glm::vec2 ndc;
  } flipped[] = {{{0, 0, 0}, {-1, 1}}, {{1000, 500, 0}, {1, -1}}, {{500, 250, 0}, {0, 0}}};
  for (const Case& c : flipped) {
    const glm::vec2 ndc = toNdc(g, c.point);
    EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4);
    EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4);
  }
  EXPECT_NEAR(g.projectionMatrix[1][1], 2.4142134f, 1e-5);
  // A -1 at column 2, row 3 copies -z into w, the mark of a perspective projection.
  EXPECT_EQ(g.projectionMatrix[2][3], -1.0f);

  g.setupView(false, 0, 0);
  const glm::vec2 origin = toNdc(g, {0, 0, 0});
  EXPECT_NEAR(origin.x, -1, 1e-4);
  EXPECT_NEAR(origin.y, -1, 1e-4);
}

TEST(Graphics, ZeroSurfaceFallsBackTo100By100) {
  Graphics g;
  g.width = 0;
  g.height = 600;
  LogCapture log;
  // A zero width logs an error and resets both sides to 100, the height of 600 included.
  g.setupView(true, 0, 0);
  EXPECT_NE(log.text().find("[error] ERROR: height or width = 0\n"), std::string::npos);
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 100);
  const glm::vec2 corner = toNdc(g, {100, 100, 0});
  EXPECT_NEAR(corner.x, 1, 1e-4);
  EXPECT_NEAR(corner.y, -1, 1e-4);
}

TEST(Graphics, MatrixStackOrderDepthWarningAndUnpairedPop) {
  Graphics g;
  // The last call applies first: (1, 1) is scaled to (2, 2), then moved to (12, 2).
  g.translate(10, 0);
  g.scale(2);  // called last, applies first
  const glm::vec4 p = g.modelMatrixStack.curr * glm::vec4(1, 1, 0, 1);
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 2);

  g.pushMatrix();
  // The rotation applies before the others: (1, 0) turns to (0, 1), scales to (0, 2), moves to
  // (10, 2).
  g.rotateZ(float(M_PI / 2));
  const glm::vec4 q = g.modelMatrixStack.curr * glm::vec4(1, 0, 0, 1);
  EXPECT_NEAR(q.x, 10, 1e-5);
  EXPECT_NEAR(q.y, 2, 1e-5);
  g.popMatrix();
  EXPECT_EQ(g.modelMatrixStack.curr, glm::scale(glm::translate(glm::mat4(1), {10, 0, 0}),
                                                glm::vec3(2)));

  {
    LogCapture log;
    // Pushes stay silent while the stack holds at most 100 matrices.
    for (int i = 0; i < 101; ++i) g.pushMatrix();
    EXPECT_EQ(log.text(), "");
    g.pushMatrix();  // the 102nd, with 101 already stacked
    EXPECT_EQ(log.text(), "[warning] WARNING: model matrix stack is over 100 deep\n");
  }
  // These 102 pops match the 102 pushes and empty the stack.
  for (int i = 0; i < 102; ++i) g.popMatrix();
  const glm::mat4 before = g.modelMatrixStack.curr;
  {
    LogCapture log;
    g.popMatrix();  // more pops than pushes keep the current matrix
  }
  EXPECT_EQ(g.modelMatrixStack.curr, before);
  EXPECT_TRUE(g.modelMatrixStack.stack.empty());
}

TEST(Graphics, DrawingBeforeInitialisationDrawsNothing) {
  // Without initGraphics no shader exists, so every draw below is skipped and the surface stays
  // black.
  ASSERT_TRUE(testsupport::GLContext::get().ok());
  testsupport::GLSurface surface(20, 20);
  Graphics g;
  g.width = g.height = 20;
  g.setupView(true, 0, 0);
  g.clear(0.0f);
  g.setColor(1);
  g.drawRect(Rectf(0, 0, 20, 20));
  g.drawLine(0, 0, 20, 20);
  g.drawRoundedRect(Rectf(0, 0, 20, 20), 5);
  auto vbo = Vbo::create();
  vbo->setVertices({{0, 0}, {20, 0}, {0, 20}});
  vbo->draw(g);
  EXPECT_EQ(g.currShader, nullptr);
  glFinish();
  surface.read();
  EXPECT_TRUE(near(surface.at(5, 5), kBlack));
}

class GraphicsPixels : public GLTest {};

TEST_F(GraphicsPixels, FilledRectangleCoversExactlyItsPixels) {
  g.setColor(1, 0, 0, 1);
  // Fills x 20 to 69 and y 10 to 39; the checks test both far corners and one pixel past each
  // edge.
  g.drawRect(Rectf(20, 10, 50, 30));
  auto& s = pixels("graphics-rect");
  EXPECT_TRUE(near(s.at(20, 10), {255, 0, 0, 255}));
  EXPECT_TRUE(near(s.at(69, 39), {255, 0, 0, 255}));
  EXPECT_TRUE(near(s.at(45, 25), {255, 0, 0, 255}));
  EXPECT_TRUE(near(s.at(19, 25), kBlack));
  EXPECT_TRUE(near(s.at(70, 25), kBlack));
  EXPECT_TRUE(near(s.at(45, 9), kBlack));
  EXPECT_TRUE(near(s.at(45, 40), kBlack));
}

TEST_F(GraphicsPixels, OutlinedRectangleLeavesItsInsideEmpty) {
  g.filling = false;
  g.setColor(0, 1, 0, 1);
  // Half-pixel offsets put the one-pixel outline on pixel centres: row 10 and column 20.
  g.drawRect(Rectf(20.5f, 10.5f, 50, 30));
  auto& s = pixels();
  EXPECT_TRUE(near(s.at(45, 25), kBlack));
  EXPECT_TRUE(near(s.at(45, 10), {0, 255, 0, 255}));
  EXPECT_TRUE(near(s.at(20, 25), {0, 255, 0, 255}));
}

TEST_F(GraphicsPixels, MaskClipsAFullSurfaceRectangleWithYFlipped) {
  // GL's scissor counts y from the bottom, yet the mask keeps the drawing's coordinates: only x 30
  // to 69, y 10 to 29 get drawn.
  g.maskOn(Rectf(30, 10, 40, 20));
  EXPECT_TRUE(g.isMaskOn());
  g.setColor(1);
  g.drawRect(Rectf(0, 0, 200, 100));
  g.maskOff();
  EXPECT_FALSE(g.isMaskOn());
  auto& s = pixels("graphics-mask");
  const Rgba white{255, 255, 255, 255};
  EXPECT_TRUE(near(s.at(30, 10), white));
  EXPECT_TRUE(near(s.at(69, 29), white));
  EXPECT_TRUE(near(s.at(29, 10), kBlack));
  EXPECT_TRUE(near(s.at(30, 9), kBlack));
  EXPECT_TRUE(near(s.at(70, 29), kBlack));
  EXPECT_TRUE(near(s.at(69, 30), kBlack));
  EXPECT_TRUE(near(s.at(150, 80), kBlack));
}

TEST_F(GraphicsPixels, MaskRectangleTruncatesAndReadsBack) {
  resize(640, 480);
  // Values are truncated; the scissor y is 480 - (20.2 + 50.5) = 409.3, so 409, and reading back
  // gives 480 - 409 - 50 = 21.
  g.maskOn(Rectf(10.7f, 20.2f, 100.9f, 50.5f));
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 409);
  EXPECT_EQ(box[2], 100);
  EXPECT_EQ(box[3], 50);
  const Rectf r = g.getMaskRect();
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 21);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 50);
  g.maskOff();
}

TEST_F(GraphicsPixels, RoundedCornerLeavesTheCornerPixelEmpty) {
  g.setColor(1);
  g.drawRoundedRect(Rectf(20, 20, 100, 60), 20);
  auto& s = pixels("graphics-rounded-rect");
  const Rgba white{255, 255, 255, 255};
  // Corner pixels lie outside the arc of radius 20; (25, 25) is 21 px from
  // the arc's centre (40, 40), (34, 34) only 8.5 px.
  EXPECT_TRUE(near(s.at(20, 20), kBlack));
  EXPECT_TRUE(near(s.at(25, 25), kBlack));
  EXPECT_TRUE(near(s.at(34, 34), white));
  EXPECT_TRUE(near(s.at(119, 50), white));
  EXPECT_TRUE(near(s.at(70, 20), white));
  // (115, 75) is 21.2 px from the bottom-right arc's centre (100, 60), past its radius of 20.
  EXPECT_TRUE(near(s.at(115, 75), kBlack));
}

TEST_F(GraphicsPixels, SmallRadiusDrawsAPlainRectangle) {
  g.setColor(1);
  g.drawRoundedRect(Rectf(20, 20, 100, 60), 1.5f);
  auto& s = pixels();
  EXPECT_TRUE(near(s.at(20, 20), {255, 255, 255, 255}));
  EXPECT_TRUE(near(s.at(119, 79), {255, 255, 255, 255}));
}

TEST_F(GraphicsPixels, ClearAndBlendingScopes) {
  g.clear(0.2f);
  auto& s = pixels();
  // 0.2 × 255 = 51 per colour channel, with alpha opaque.
  EXPECT_TRUE(near(s.at(0, 0), {51, 51, 51, 255}, 1));

  EXPECT_TRUE(g.blendingEnabled);
  {
    // Each scope restores the state it found when it ends, so the inner end turns blending off
    // again and the outer end back on.
    ScopedAlphaBlend off(g, false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    {
      ScopedAlphaBlend on(g, true);
      EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(g.blendingEnabled);

  // A scope asking for the state in force leaves GL alone: a blend switched
  // off behind the Graphics' back stays off.
  glDisable(GL_BLEND);
  { ScopedAlphaBlend same(g, true); }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glEnable(GL_BLEND);
}

TEST_F(GraphicsPixels, HalfTransparentColourBlendsOverTheBackground) {
  g.clear(glm::vec4(0, 0, 1, 1));
  g.setColor(1, 0, 0, 0.5f);
  g.drawRect(Rectf(0, 0, 10, 10));
  auto& s = pixels();
  // Half red over opaque blue gives 128 red and 128 blue; alpha blends alike, 0.5 × 0.5 + 1 × 0.5
  // = 0.75, or 191.
  EXPECT_TRUE(near(s.at(5, 5), {128, 0, 128, 191}, 2));
}

TEST_F(GraphicsPixels, DestroyingTheShaderInUseClearsCurrShader) {
  // Destroying a shader made with Shader::create(g) while it is in use clears g.currShader.
  auto shader = Shader::create(g);
  shader->loadFromString(
      "in vec4 Position; uniform mat4 mvp; void main() { gl_Position = mvp * Position; }",
      "out vec4 fragColor; void main() { fragColor = vec4(1.0); }");
  shader->begin();
  EXPECT_EQ(g.currShader, shader.get());
  shader.reset();
  EXPECT_EQ(g.currShader, nullptr);

  // Reloading the built-in shaders destroys the one in use; drawing goes on.
  g.setColor(1);
  g.drawRect(Rectf(0, 0, 10, 10));
  ASSERT_EQ(g.currShader, g.nothingShader.get());
  g.loadDefaultShaders();
  // Reloading destroys the built-in shader in use, clearing currShader; the next draw picks a new
  // one.
  EXPECT_EQ(g.currShader, nullptr);
  g.drawRect(Rectf(0, 0, 10, 10));
  EXPECT_TRUE(near(pixels().at(5, 5), {255, 255, 255, 255}));
}

TEST_F(GraphicsPixels, SecondInitialisationLogsAndRecreates) {
  const unsigned int firstArray = g.immediateVertexArray;
  LogCapture log;
  // Only the start of the version line is matched; the rest depends on the driver.
  g.initGraphics();
  EXPECT_NE(log.text().find("[error] Immediate vertex array recreated - is this bad? if on "
                            "android, probs should clean this up\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("[error] Immediate vertex buffer recreated - is this bad?\n"),
            std::string::npos);
  EXPECT_NE(log.text().find("[debug] OpenGL Version: OpenGL ES 3"), std::string::npos);
  EXPECT_NE(g.immediateVertexArray, firstArray);
}

TEST_F(GraphicsPixels, MultisampledSurfaceResolvesSmoothEdges) {
  resize(100, 50, 4);
  g.setColor(1);
  // A triangle whose long edge crosses pixels diagonally.
  g.drawVerts({{0, 0}, {100, 0}, {0, 50}}, Vbo::TRIANGLES);
  auto& s = pixels("graphics-multisampled");
  // (10, 10) is inside, x/100 + y/50 = 0.3 below 1; (90, 40) is outside at 1.7.
  EXPECT_TRUE(near(s.at(10, 10), {255, 255, 255, 255}));
  EXPECT_TRUE(near(s.at(90, 40), kBlack));
  // Counts pixels neither near 0 nor near 255, which only partial coverage along an edge gives.
  int partial = 0;
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 50; ++y) {
      const int v = s.at(x, y).r;
      partial += v > 20 && v < 235;
    }
  }
  EXPECT_GT(partial, 20);  // edge pixels partly covered
}
