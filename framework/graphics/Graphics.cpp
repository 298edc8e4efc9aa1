/*
 * Implements the Graphics context on OpenGL ES 3. initGraphics runs once per GL context: it
 * records the default framebuffer, turns on alpha blending, compiles the built-in shaders and
 * makes the vertex array and buffers for immediate drawing. setupView then sets the camera each
 * frame. Draw calls combine that camera with the current model matrix into mvp and use the current
 * colour and fill flag. The default font is made on first use and owned here.
 */
#include "framework/graphics/Graphics.h"

#include <GLES3/gl3.h>

#include <glm/gtc/matrix_transform.hpp>

#include "framework/core/Log.h"
#include "framework/graphics/DefaultFontData.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/RoundedRect.h"
#include "framework/graphics/Shader.h"

// Each byte becomes a channel over 255. 0xFF8000 gives (1, 128/255, 0, alpha).
glm::vec4 hexColor(int rgb, float alpha) {
  return glm::vec4(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f,
                   alpha);
}

// The five built-in programs. They carry no version line, so they get the
// platform prefix. Positions are two floats in every buffer; the shaders read
// them as vec4, so z is 0 and w is 1.
namespace {

// Every vertex takes the single color uniform.
const char* const kNothingVert =
    "uniform mat4 mvp; in vec4 Position; uniform lowp vec4 color; out lowp vec4 colorV; void main "
    "(void) { colorV = color; gl_Position = mvp * Position; }";
// The per-vertex Color is tinted by the color uniform.
const char* const kColorVert =
    "uniform mat4 mvp; uniform lowp vec4 color; in vec4 Position; in lowp vec4 Color; out lowp vec4 "
    "colorV; void main (void) { colorV = Color * color; gl_Position = mvp * Position; }";
const char* const kColorFrag =
    "in lowp vec4 colorV; out vec4 fragColor; void main(void) { fragColor = colorV; }";
// Colour comes only from the per-vertex Color attribute; the color uniform is not used.
const char* const kColorTextureVert =
    "uniform mat4 mvp; in vec4 Position; in lowp vec2 TexCoord; in lowp vec4 Color; out lowp vec4 "
    "colorV; out lowp vec2 texCoordV; void main (void) { colorV = Color; texCoordV = TexCoord; "
    "gl_Position = mvp * Position; }";
const char* const kTextureFrag =
    "in lowp vec4 colorV; in lowp vec2 texCoordV; out vec4 fragColor; uniform sampler2D "
    "myTextureSampler; void main(void) { fragColor = texture( myTextureSampler, texCoordV ) * "
    "colorV; }";
const char* const kFontVert =
    "uniform mat4 mvp; in vec4 Position; in vec2 TexCoord; uniform lowp vec4 color; out vec2 "
    "texCoordV; void main (void) { texCoordV = TexCoord; gl_Position = mvp * Position; }";
// The colour is the uniform, and the atlas sample's alpha scales its alpha.
const char* const kFontFrag =
    "uniform lowp vec4 color; in vec2 texCoordV; out vec4 fragColor; uniform sampler2D "
    "myTextureSampler; void main(void) { fragColor = color; fragColor.a *= texture( "
    "myTextureSampler, texCoordV ).a; }";
const char* const kTexVert =
    "uniform mat4 mvp; in vec4 Position; in lowp vec2 TexCoord; uniform lowp vec4 color; out lowp "
    "vec4 colorV; out lowp vec2 texCoordV; void main (void) { colorV = color; texCoordV = "
    "TexCoord; gl_Position = mvp * Position; }";

}  // namespace

// The old programs are released before all five are rebuilt from source.
void Graphics::loadDefaultShaders() {
  nothingShader.reset();
  colorShader.reset();
  colorTextureShader.reset();
  fontShader.reset();
  texShader.reset();

  nothingShader = Shader::create(*this);
  nothingShader->loadFromString(kNothingVert, kColorFrag);
  colorShader = Shader::create(*this);
  colorShader->loadFromString(kColorVert, kColorFrag);
  colorTextureShader = Shader::create(*this);
  colorTextureShader->loadFromString(kColorTextureVert, kTextureFrag);
  fontShader = Shader::create(*this);
  fontShader->loadFromString(kFontVert, kFontFrag);
  texShader = Shader::create(*this);
  texShader->loadFromString(kTexVert, kTextureFrag);

  for (Shader* s : {nothingShader.get(), colorShader.get(), colorTextureShader.get(),
                    fontShader.get(), texShader.get()}) {
    s->builtIn = true;
  }
}

Graphics::~Graphics() { delete font; }

void Graphics::initGraphics() {
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  defaultFBO = fbo;

  const GLubyte* version = glGetString(GL_VERSION);
  if (version) {
    Log::d() << "OpenGL Version: " << reinterpret_cast<const char*>(version);
    Log::d() << "Lumo Compiled with LUMO_GL2==FALSE";
  } else {
    Log::d() << "OpenGL Version: null";
  }

  // setBlending skips GL when its flag already says enabled, as on a second context. The direct
  // glEnable makes GL state match either way.
  setBlending(true);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  loadDefaultShaders();

  if (immediateVertexArray != 0) {
    Log::e() << "Immediate vertex array recreated - is this bad? if on android, probs should "
                "clean this up";
  }
  // This vertex array is left bound when initGraphics returns.
  glGenVertexArrays(1, &immediateVertexArray);
  glBindVertexArray(immediateVertexArray);

  if (immediateVertexBuffer != 0) Log::e() << "Immediate vertex buffer recreated - is this bad?";
  glGenBuffers(1, &immediateVertexBuffer);
  glGenBuffers(1, &immediateColorBuffer);
  glGenBuffers(1, &immediateIndexBuffer);
}

void Graphics::setupView(bool flip, int w, int h) {
  if (w == 0) w = width;
  if (h == 0) h = height;
  // With no size anywhere, the view falls back to 100 x 100 and stores that size.
  if (w == 0 || h == 0) {
    Log::e() << "ERROR: height or width = 0";
    width = height = w = h = 100;
  }
  // tan(22.5 degrees): at distance d one unit on z = 0 covers one pixel.
  const float t = 0.41421357f;
  // With h = 800, d = 400 / 0.4142 ≈ 965.7. The near plane is then about 96.6 and the far plane
  // about 9657, so z = 0 sits well inside them.
  const float d = (h / 2.0f) / t;
  const float nearZ = d / 10.0f;
  const float farZ = d * 10.0f;
  const float aspect = float(w) / float(h);

  // A perspective projection with a 45 degree vertical field. At distance d, its half-height is d
  // * t = h / 2.
  glm::mat4 p(0.0f);
  p[0][0] = 1.0f / (aspect * t);
  p[1][1] = 1.0f / t;
  p[2][2] = -(farZ + nearZ) / (farZ - nearZ);
  p[2][3] = -1.0f;
  p[3][2] = -2.0f * farZ * nearZ / (farZ - nearZ);
  projectionMatrix = p;

  // With flip, the camera sits at z = -d with up as -y, so y grows downwards on screen.
  const float s = flip ? -1.0f : 1.0f;
  viewMatrix = glm::lookAt(glm::vec3(w / 2.0f, h / 2.0f, s * d), glm::vec3(w / 2.0f, h / 2.0f, 0.0f),
                           glm::vec3(0.0f, s, 0.0f));
  viewProjectionMatrix = projectionMatrix * viewMatrix;
}

void Graphics::setBlending(bool enabled) {
  // The cached flag avoids redundant GL calls, so GL state changed elsewhere is not seen here.
  if (enabled == blendingEnabled) return;
  blendingEnabled = enabled;
  if (enabled) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void Graphics::pushMatrix() {
  if (modelMatrixStack.stack.size() > 100) {
    Log::w() << "WARNING: model matrix stack is over 100 deep";
  }
  // This saves a copy and leaves curr unchanged. The depth warning sets no limit.
  modelMatrixStack.stack.push_back(modelMatrixStack.curr);
}

void Graphics::popMatrix() {
  // An unpaired pop keeps the current matrix rather than reading past the
  // stack.
  if (modelMatrixStack.stack.empty()) {
    Log::e() << "popMatrix called on an empty model matrix stack";
    return;
  }
  modelMatrixStack.curr = modelMatrixStack.stack.back();
  modelMatrixStack.stack.pop_back();
}

void Graphics::translate(glm::vec2 p) { translate(p.x, p.y, 0.0f); }

void Graphics::translate(float x, float y, float z) {
  modelMatrixStack.curr = glm::translate(modelMatrixStack.curr, glm::vec3(x, y, z));
}

void Graphics::scale(float s) {
  modelMatrixStack.curr = glm::scale(modelMatrixStack.curr, glm::vec3(s, s, s));
}

void Graphics::rotateZ(float radians) {
  modelMatrixStack.curr = glm::rotate(modelMatrixStack.curr, radians, glm::vec3(0, 0, 1));
}

// The model matrix applies first, then view and projection.
glm::mat4 Graphics::getMVP() const { return viewProjectionMatrix * modelMatrixStack.curr; }

void Graphics::fill() { filling = true; }

void Graphics::setColor(glm::vec4 c) { color = c; }

void Graphics::setColor(float r, float g, float b, float a) { color = glm::vec4(r, g, b, a); }

void Graphics::setColor(float v) { color = glm::vec4(v, v, v, 1.0f); }

glm::vec4 Graphics::getColor() const { return color; }

// The uniforms are set even when nothing is drawn. Every call uploads its points into the shared
// immediate buffer again.
void Graphics::drawVerts(const std::vector<glm::vec2>& points, Vbo::PrimitiveType type) {
  // Before initGraphics there is no shader to draw with (a headless app, or a
  // draw ahead of the first frame).
  if (!nothingShader) return;
  nothingShader->begin();
  currShader->uniform("mvp", getMVP());
  if (currShader->hasColorUniform) currShader->uniform("color", color);
  if (immediateVertexArray == 0 || points.empty() || currShader->positionAttr < 0) return;

  const GLuint position = GLuint(currShader->positionAttr);
  glBindVertexArray(immediateVertexArray);
  glEnableVertexAttribArray(position);
  glBindBuffer(GL_ARRAY_BUFFER, immediateVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * sizeof(glm::vec2)), points.data(),
               GL_DYNAMIC_DRAW);
  glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDrawArrays(primitiveTypeToGLMode(type), 0, GLsizei(points.size()));
  glDisableVertexAttribArray(position);
  glBindVertexArray(0);
}

void Graphics::drawRect(const Rectf& r) {
  const float x = r.x, y = r.y, w = r.width, h = r.height;
  // A rectangle at (10, 20) sized 30 x 40 has corners (10, 20), (40, 20), (40, 60) and (10, 60).
  // Filled, that is two triangles of six vertices; outlined, it is a four-vertex loop.
  if (filling) {
    drawVerts({{x, y}, {x + w, y}, {x + w, y + h}, {x + w, y + h}, {x, y + h}, {x, y}},
              Vbo::TRIANGLES);
  } else {
    drawVerts({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, Vbo::LINE_LOOP);
  }
}

void Graphics::drawLine(glm::vec2 a, glm::vec2 b) { drawVerts({a, b}, Vbo::LINES); }

void Graphics::drawLine(float x1, float y1, float x2, float y2) {
  drawLine(glm::vec2(x1, y1), glm::vec2(x2, y2));
}

void Graphics::drawRoundedRect(const Rectf& r, float radius) {
  // "Not below 2" also sends a NaN radius to the plain rectangle.
  if (!(radius >= 2.0f)) {
    drawRect(r);
    return;
  }
  if (!nothingShader) return;
  // A new vertex buffer is built for every call.
  auto vbo = Vbo::create();
  makeRoundedRectVbo(vbo, r, radius, filling, 1.0f);
  vbo->draw(*this, Vbo::UNSET, 1);
}

void Graphics::maskOn(const Rectf& r) {
  glEnable(GL_SCISSOR_TEST);
  // GL puts the scissor origin at the bottom left. With height 600, r.y = 100 and r.height = 50
  // give GL y = 600 - 150 = 450.
  glScissor(GLint(r.x), GLint(float(height) - (r.y + r.height)), GLsizei(r.width),
            GLsizei(r.height));
}

void Graphics::maskOff() { glDisable(GL_SCISSOR_TEST); }

bool Graphics::isMaskOn() const { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

Rectf Graphics::getMaskRect() const {
  GLfloat box[4] = {0, 0, 0, 0};
  glGetFloatv(GL_SCISSOR_BOX, box);
  // This reverses maskOn: 600 - 450 - 50 gives back y = 100.
  return Rectf(box[0], float(height) - box[1] - box[3], box[2], box[3]);
}

void Graphics::clear(glm::vec4 c) {
  glClearColor(c.r, c.g, c.b, c.a);
  // Only the colour buffer is cleared; depth and stencil are left as they are.
  glClear(GL_COLOR_BUFFER_BIT);
}

void Graphics::clear(float v) { clear(glm::vec4(v, v, v, 1.0f)); }

Font* Graphics::getFont() {
  if (font == nullptr) {
    // The font is created once from the built-in font data at size 42 and deleted by the
    // destructor.
    font = new Font();
    font->load(std::vector<unsigned char>(defaultFontData, defaultFontData + defaultFontDataSize), 42);
  }
  return font;
}

void Graphics::drawTextCentred(const std::string& text, glm::vec2 p) {
  getFont()->drawCentred(*this, text, p);
}

void Graphics::drawTextVerticallyCentred(const std::string& text, glm::vec2 p) {
  getFont()->drawVerticallyCentred(*this, text, p, ALIGN_LEFT);
}
