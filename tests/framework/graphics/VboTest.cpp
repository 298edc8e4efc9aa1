/*
 * Checks Vbo, which owns a vertex array plus optional buffers for positions, colours, texture
 * coordinates and indices, and draws them through Graphics. Unless the caller has begun a shader,
 * draw picks one of the Graphics built-in shaders according to which buffers are set. Each counted
 * draw adds to static counters that resetDrawStats publishes and zeroes. Tests draw into GLTest's
 * framebuffer and read pixels back; they also check how the setters handle equal, different and
 * empty sizes, and how primitive types map to GL modes.
 */
#include "framework/graphics/Vbo.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "framework/graphics/Shader.h"
#include "support/GLTest.h"
#include "support/StreamCapture.h"

using testsupport::channelDistance;
using testsupport::GLTest;
using testsupport::LogCapture;
using testsupport::Rgba;
using testsupport::near;
using testsupport::kBlack;

namespace {

// Two triangles as six separate vertices, for drawing without indices.
std::vector<glm::vec2> quad(float x, float y, float w, float h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y}, {x + w, y + h}, {x, y + h}};
}

// A 2 by 1 texture: left texel red, right texel green, both opaque.
GLuint makeTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // Nearest filtering makes a coordinate read one texel unblended, and replaces the default
  // minifying filter, which needs mipmaps this texture lacks.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

}  // namespace

class VboTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Called twice: the first publishes and zeroes any running counts left by earlier tests, the
    // second publishes those zeros, so both the published and running counters start at 0.
    Vbo::resetDrawStats();
    Vbo::resetDrawStats();
  }
};

TEST_F(VboTest, EmptyVboDrawsNothingAndCountsNothing) {
  Vbo vbo;
  // Construction already made the vertex array, but no buffers yet.
  EXPECT_NE(vbo.vertexArray, 0u);
  EXPECT_EQ(vbo.mode, Vbo::UNSET);
  // Without vertices, draw returns before choosing a shader or counting a call.
  vbo.draw(g, Vbo::UNSET, 1);
  EXPECT_EQ(Vbo::_numDrawCalls, 0);
  EXPECT_EQ(g.currShader, nullptr);
}

TEST_F(VboTest, PositionsOnlyDrawTrianglesInTheCurrentColour) {
  Vbo vbo;
  vbo.setVertices(quad(10, 10, 50, 30));
  g.setColor(0, 0, 1, 1);
  vbo.draw(g, Vbo::UNSET, 1);
  EXPECT_EQ(g.currShader, g.nothingShader.get());
  auto& s = pixels();
  // (30, 20) falls inside the 50 by 30 quad at (10, 10); (70, 20) is right of its edge at 60.
  EXPECT_TRUE(near(s.at(30, 20), {0, 0, 255, 255}));
  EXPECT_TRUE(near(s.at(70, 20), kBlack));
}

TEST_F(VboTest, ShaderChoiceFollowsTheBuffers) {
  const GLuint texture = makeTexture();
  // Colours: vertex colour times uniform colour.
  auto colored = Vbo::create();
  colored->setVertices(quad(0, 0, 40, 40));
  colored->setColors(std::vector<glm::vec4>(6, glm::vec4(1, 1, 0, 1)));
  // Vertex yellow times this uniform: (1, 1, 0) x (1, 0.5, 1) = (1, 0.5, 0), read back as (255,
  // 128, 0).
  g.setColor(1, 0.5f, 1, 1);
  colored->draw(g);
  EXPECT_EQ(g.currShader, g.colorShader.get());

  // Texture coordinates only: texture times uniform colour.
  auto textured = Vbo::create();
  textured->setVertices(quad(50, 0, 40, 40));
  textured->setTexCoords(std::vector<glm::vec2>(6, glm::vec2(0.25f, 0.5f)));  // red texel
  // Red texel times (0.5, 1, 1) gives (128, 0, 0).
  g.setColor(0.5f, 1, 1, 1);
  textured->draw(g);
  EXPECT_EQ(g.currShader, g.texShader.get());

  // Both: texture times vertex colour; the uniform colour is ignored.
  auto both = Vbo::create();
  both->setVertices(quad(100, 0, 40, 40));
  both->setColors(std::vector<glm::vec4>(6, glm::vec4(1, 0.5f, 1, 1)));
  // 0.75 is the centre of the right texel: green (0, 1, 0) x vertex (1, 0.5, 1) = (0, 0.5, 0),
  // read back as (0, 128, 0).
  both->setTexCoords(std::vector<glm::vec2>(6, glm::vec2(0.75f, 0.5f)));  // green texel
  // A black uniform that would blacken the quad if it were used.
  g.setColor(0, 0, 0, 1);
  both->draw(g);
  EXPECT_EQ(g.currShader, g.colorTextureShader.get());

  auto& s = pixels("vbo-shader-choice");
  EXPECT_TRUE(near(s.at(20, 20), {255, 128, 0, 255}));
  EXPECT_TRUE(near(s.at(70, 20), {128, 0, 0, 255}));
  EXPECT_TRUE(near(s.at(120, 20), {0, 128, 0, 255}));
  glDeleteTextures(1, &texture);
}

TEST_F(VboTest, IndicesAndModes) {
  Vbo vbo;
  vbo.setVertices({{10, 10}, {60, 10}, {60, 60}, {10, 60}});
  // Triangles (0, 1, 2) and (2, 3, 0) split the square along its diagonal; the two probes below
  // lie one in each half.
  vbo.setIndices({0, 1, 2, 2, 3, 0});
  vbo.setMode(Vbo::TRIANGLES);
  g.setColor(1);
  vbo.draw(g);
  auto& s = pixels();
  EXPECT_TRUE(near(s.at(15, 55), {255, 255, 255, 255}));
  EXPECT_TRUE(near(s.at(55, 15), {255, 255, 255, 255}));

  // The same corners as a fan without indices; drawn as a line loop when
  // the caller asks for one.
  g.clear(0.0f);
  Vbo fan;
  fan.setVertices({{110, 10}, {160, 10}, {160, 60}, {110, 60}});
  // Mode stored on the Vbo, used when draw is given none.
  fan.setMode(Vbo::TRIANGLE_FAN);
  fan.draw(g);
  Vbo loop;
  // Half-pixel coordinates put the lines on pixel centres, so the top edge lights row 20 and (35,
  // 20) is hit.
  loop.setVertices({{20.5f, 20.5f}, {50.5f, 20.5f}, {50.5f, 50.5f}, {20.5f, 50.5f}});
  loop.draw(g, Vbo::LINE_LOOP, 1);
  auto& t = pixels("vbo-modes");
  EXPECT_TRUE(near(t.at(135, 35), {255, 255, 255, 255}));
  EXPECT_TRUE(near(t.at(35, 20), {255, 255, 255, 255}));
  // A line loop outlines the square without filling it.
  EXPECT_TRUE(near(t.at(35, 35), kBlack));
}

TEST_F(VboTest, InstancedDrawUsesTheInstanceNumber) {
  auto shader = Shader::create(g);
  // Each instance moves 40 pixels right by gl_InstanceID, so four copies of the 20-pixel quad at x
  // 5 start at 5, 45, 85 and 125.
  shader->loadFromString(
      "uniform mat4 mvp; in vec4 Position; void main() { gl_Position = mvp * (Position + "
      "vec4(float(gl_InstanceID) * 40.0, 0.0, 0.0, 0.0)); }",
      "uniform lowp vec4 color; out vec4 fragColor; void main() { fragColor = color; }");
  ASSERT_NE(shader->shaderProgram, 0u);
  Vbo vbo;
  vbo.setVertices(quad(5, 5, 20, 20));
  g.setColor(1, 0, 0, 1);
  // The begun shader is current, and draw keeps it instead of choosing a built-in one.
  shader->begin();
  vbo.draw(g, Vbo::UNSET, 4);
  EXPECT_EQ(g.currShader, shader.get());
  shader->end();
  auto& s = pixels("vbo-instanced");
  // Probes at each copy's centre; a fifth place and the gap at x 30 stay black.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(s.at(15 + 40 * i, 15), {255, 0, 0, 255})) << i;
  EXPECT_TRUE(near(s.at(15 + 40 * 4, 15), kBlack));
  EXPECT_TRUE(near(s.at(30, 15), kBlack));
}

TEST_F(VboTest, CallerShaderWithoutColorAttributeIsKeptAndLogsEveryDraw) {
  auto shader = Shader::create(g);
  shader->loadFromString(
      "uniform mat4 mvp; in vec4 Position; void main() { gl_Position = mvp * Position; }",
      "out vec4 fragColor; void main() { fragColor = vec4(1.0); }");
  Vbo vbo;
  vbo.setVertices(quad(0, 0, 10, 10));
  // Colours are set, so draw looks for a Color attribute that this shader does not declare.
  vbo.setColors(std::vector<glm::vec4>(6, glm::vec4(1)));
  shader->begin();
  LogCapture log;
  vbo.draw(g);
  vbo.draw(g);
  EXPECT_EQ(g.currShader, shader.get());
  EXPECT_EQ(log.text(),
            "[error] There is no Color attribute in this shader\n"
            "[error] There is no Color attribute in this shader\n");
  shader->end();
}

TEST_F(VboTest, SettersReuseOrReplaceBuffers) {
  Vbo vbo;
  vbo.setVertices({{0, 0}, {100, 0}, {0, 100}});
  const unsigned int first = vbo.vertexBuffer;
  vbo.setVertices({{100, 0}, {100, 100}, {0, 100}});  // same count: updated in place
  EXPECT_EQ(vbo.vertexBuffer, first);
  EXPECT_EQ(vbo.numVerts, 3u);
  g.setColor(1);
  vbo.draw(g);
  auto& s = pixels();
  EXPECT_TRUE(near(s.at(90, 90), {255, 255, 255, 255}));  // only in the second triangle
  EXPECT_TRUE(near(s.at(5, 5), kBlack));

  vbo.setVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(vbo.numVerts, 4u);
  GLint bytes = 0;
  // The size query reads whichever buffer is bound, so bind it first.
  glBindBuffer(GL_ARRAY_BUFFER, vbo.vertexBuffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
  // 4 vertices x 2 floats x 4 bytes = 32: a new count reallocates the buffer at the new size.
  EXPECT_EQ(bytes, 4 * 2 * 4);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  vbo.setColors({glm::vec4(1), glm::vec4(1), glm::vec4(1), glm::vec4(1)});
  {
    LogCapture log;
    // Empty input is refused with a log and leaves the previous data and counts in place.
    vbo.setVertices({});
    vbo.setColors({});
    EXPECT_EQ(log.text(),
              "[error] Trying to setVertices with no vertices\n"
              "[error] Trying to setColors with 0 colors\n");
  }
  EXPECT_EQ(vbo.numVerts, 4u);
  EXPECT_EQ(vbo.numColors, 4u);
  EXPECT_EQ(vbo.colorDimensions, 4);

  // clear frees the buffers and resets counts and mode but keeps the vertex array.
  vbo.clear();
  EXPECT_EQ(vbo.numVerts, 0u);
  EXPECT_EQ(vbo.vertexBuffer, 0u);
  EXPECT_EQ(vbo.colorBuffer, 0u);
  EXPECT_NE(vbo.vertexArray, 0u);
  EXPECT_EQ(vbo.mode, Vbo::UNSET);
  EXPECT_EQ(vbo.vertDimensions, 2);  // dimensions survive
}

TEST_F(VboTest, EmptyIndicesDrawNothingButCount) {
  Vbo vbo;
  vbo.setVertices(quad(0, 0, 100, 100));
  // An empty index list still creates an index buffer, and indices take over from the six
  // vertices, so nothing is drawn.
  vbo.setIndices({});
  EXPECT_NE(vbo.indexBuffer, 0u);
  EXPECT_EQ(vbo.numIndices, 0u);
  g.setColor(1);
  vbo.draw(g);
  // The empty draw still counts as a call.
  EXPECT_EQ(Vbo::_numDrawCalls, 1);
  EXPECT_TRUE(near(pixels().at(50, 50), kBlack));
}

TEST_F(VboTest, InvalidPrimitiveTypeLogsAndGivesTriangles) {
  LogCapture log;
  // UNSET is not a drawable type: it logs with its number and falls back to GL_TRIANGLES.
  EXPECT_EQ(primitiveTypeToGLMode(Vbo::UNSET), unsigned(GL_TRIANGLES));
  EXPECT_EQ(log.text(), "[error] ERROR!! invalid primitive type 6\n");
  struct Case {
    Vbo::PrimitiveType type;
    GLenum mode;
  } cases[] = {{Vbo::TRIANGLES, GL_TRIANGLES},   {Vbo::TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
               {Vbo::TRIANGLE_FAN, GL_TRIANGLE_FAN}, {Vbo::LINE_LOOP, GL_LINE_LOOP},
               {Vbo::LINE_STRIP, GL_LINE_STRIP}, {Vbo::LINES, GL_LINES}};
  for (const Case& c : cases) EXPECT_EQ(primitiveTypeToGLMode(c.type), c.mode);
}

TEST_F(VboTest, DrawStatisticsCountCallsAndVerticesPerFrame) {
  // Points all at the origin draw nothing visible but still count.
  std::vector<glm::vec2> hundred(100, glm::vec2(0));
  Vbo a, b, c;
  a.setVertices(quad(0, 0, 1, 1));
  b.setVertices(hundred);
  c.setVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  a.draw(g);
  b.draw(g);
  c.draw(g);
  Vbo::resetDrawStats();
  EXPECT_EQ(Vbo::numDrawCalls, 3);
  // 6 + 100 + 4 vertices from the three draws.
  EXPECT_EQ(Vbo::numDrawnVerts, 110);
  EXPECT_EQ(Vbo::_numDrawCalls, 0);

  // Sixteen instances still count as one call of four vertices: instancing does not multiply the
  // counts.
  c.draw(g, Vbo::TRIANGLE_FAN, 16);
  Vbo::resetDrawStats();
  EXPECT_EQ(Vbo::numDrawCalls, 1);
  EXPECT_EQ(Vbo::numDrawnVerts, 4);
}
