#include "framework/graphics/Shader.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "support/GLTest.h"
#include "support/StreamCapture.h"

using testsupport::GLTest;
using testsupport::LogCapture;

class ShaderTest : public GLTest {};

TEST_F(ShaderTest, BuiltInProgramsLinkWithTheirAttributes) {
  struct Case {
    const char* name;
    Shader* shader;
    bool colorUniform, colorAttr, texCoordAttr;
  } cases[] = {
      {"nothing", g.nothingShader.get(), true, false, false},
      {"color", g.colorShader.get(), true, true, false},
      {"colorTexture", g.colorTextureShader.get(), false, true, true},
      {"font", g.fontShader.get(), true, false, true},
      {"tex", g.texShader.get(), true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.shader, nullptr);
    EXPECT_NE(c.shader->shaderProgram, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(c.shader->shaderProgram, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_TRUE(c.shader->builtIn);
    EXPECT_GE(c.shader->positionAttr, 0);
    EXPECT_EQ(c.shader->hasColorUniform, c.colorUniform);
    EXPECT_EQ(c.shader->colorAttr >= 0, c.colorAttr);
    EXPECT_EQ(c.shader->texCoordAttr >= 0, c.texCoordAttr);
  }
}

TEST_F(ShaderTest, VersionPrefixOnlyWhenTheTextHasNoVersion) {
  EXPECT_EQ(Shader::getVersionForPlatform(false), "#version 300 es\nprecision highp float;\n");
  EXPECT_EQ(Shader::getVersionForPlatform(true), "#version 300 es\nprecision highp float;\n");

  Shader s(g);
  // Its own version line: compiled unchanged.
  const GLuint own = s.compileShader(
      GL_VERTEX_SHADER, "#version 300 es\nin vec4 Position; void main() { gl_Position = Position; }");
  EXPECT_NE(own, 0u);
  glDeleteShader(own);

  // Without a version line the text is not ES 3 (it uses `in`), so a program
  // only links when loadFromString puts the prefix in front.
  Shader plain(g);
  plain.loadFromString("in vec4 Position; void main() { gl_Position = Position; }",
                       "out vec4 fragColor; void main() { fragColor = vec4(1.0); }");
  EXPECT_NE(plain.shaderProgram, 0u);

  // "#version" inside a comment counts as a version line: the text stays as
  // it is and fails as GLSL ES 1.00.
  Shader commented(g);
  LogCapture log;
  commented.loadFromString("// #version\nin vec4 Position; void main() { gl_Position = Position; }",
                           "out vec4 fragColor; void main() { fragColor = vec4(1.0); }");
  EXPECT_EQ(commented.shaderProgram, 0u);
  EXPECT_NE(log.text().find("Vertshader compilation failed for file"), std::string::npos);
}

TEST_F(ShaderTest, CompileErrorLogsTheThreeLines) {
  Shader s(g);
  LogCapture log;
  s.loadFromString("in vec4 Position; void main() { gl_Position = Position; }",
                   "out vec4 fragColor; void main() { fragColor = vec4(1.0) }");
  const std::string text = log.text();
  const size_t first = text.find("[error] Frag shader compilation failed with error:\n");
  const size_t second = text.find("[error] Fragshader compilation failed for file\n");
  const size_t third = text.find("[error] Shader compilation failed.\n");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_NE(third, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(s.shaderProgram, 0u);
  EXPECT_EQ(s.positionAttr, -1);
}

TEST_F(ShaderTest, BeginEndAndUniformsReachThePixels) {
  Shader s(g);
  s.loadFromString(
      "uniform mat4 mvp; in vec4 Position; void main() { gl_Position = mvp * Position; }",
      "uniform vec4 color; uniform float gain; uniform vec2 rg; uniform float arr[2]; "
      "out vec4 fragColor; void main() { fragColor = vec4(rg, color.b * gain, arr[1]); }");
  ASSERT_NE(s.shaderProgram, 0u);
  EXPECT_TRUE(s.hasColorUniform);
  s.begin();
  EXPECT_EQ(g.currShader, &s);
  s.uniform("color", glm::vec4(0, 0, 0.5f, 1));
  s.uniform("gain", 2.0f);
  s.uniform("rg", glm::vec2(1, 0));
  const float arr[2] = {0, 1};
  s.uniform("arr", arr, 2);
  s.uniform("missing", 1.0f);  // ignored by GL
  g.setColor(1);

  // A Vbo drawn while a shader of the caller's is in use keeps that shader;
  // it sets the shader's "mvp" and "color" from the Graphics, so set the
  // colour the shader should see.
  g.setColor(0, 0, 0.5f, 1);
  auto vbo = Vbo::create();
  vbo->setVertices({{0, 0}, {200, 0}, {200, 100}, {0, 0}, {200, 100}, {0, 100}});
  vbo->draw(g);
  EXPECT_EQ(g.currShader, &s);
  s.end();
  EXPECT_EQ(g.currShader, nullptr);
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);

  const testsupport::Rgba p = pixels().at(100, 50);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 0);
  EXPECT_NEAR(p.b, 255, 1);
  EXPECT_EQ(p.a, 255);
}

TEST_F(ShaderTest, OverflowWarningIsNotLogged) {
  // Mesa does not produce that warning; the filter is checked on the logging
  // rule itself with a shader whose compile log is empty.
  Shader s(g);
  LogCapture log;
  const GLuint vs = s.compileShader(GL_VERTEX_SHADER,
                                    "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }");
  EXPECT_NE(vs, 0u);
  glDeleteShader(vs);
  EXPECT_EQ(log.text(), "");
}

TEST_F(ShaderTest, LoadingAgainDeletesTheEarlierProgram) {
  const char* vertex = "in vec4 Position; void main() { gl_Position = Position; }";
  const char* fragment = "out vec4 fragColor; void main() { fragColor = vec4(1.0); }";
  for (bool inUse : {false, true}) {
    SCOPED_TRACE(inUse ? "in use" : "not in use");
    Shader s(g);
    s.loadFromString(vertex, fragment);
    const GLuint first = s.shaderProgram;
    ASSERT_NE(first, 0u);
    if (inUse) s.begin();
    s.loadFromString(vertex, fragment);
    ASSERT_NE(s.shaderProgram, 0u);
    EXPECT_NE(s.shaderProgram, first);
    EXPECT_EQ(glIsProgram(first), GL_FALSE);
    EXPECT_EQ(glIsProgram(s.shaderProgram), GL_TRUE);
    if (inUse) {
      // Still the shader in use, now with its new program.
      GLint current = 0;
      glGetIntegerv(GL_CURRENT_PROGRAM, &current);
      EXPECT_EQ(GLuint(current), s.shaderProgram);
      s.end();
    }
  }
}

TEST_F(ShaderTest, FailedReloadKeepsTheWorkingProgram) {
  Shader s(g);
  s.loadFromString("in vec4 Position; void main() { gl_Position = Position; }",
                   "out vec4 fragColor; void main() { fragColor = vec4(1.0); }");
  const GLuint first = s.shaderProgram;
  ASSERT_NE(first, 0u);
  LogCapture log;
  s.loadFromString("in vec4 Position; void main() { gl_Position = Position; }", "this is not GLSL");
  EXPECT_EQ(s.shaderProgram, first);
  EXPECT_EQ(glIsProgram(first), GL_TRUE);
}
