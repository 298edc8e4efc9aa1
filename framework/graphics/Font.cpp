#include "framework/graphics/Font.h"

#include <cmath>

#include "framework/core/Log.h"
#include "framework/graphics/FontAtlasGL.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"
#include "framework/graphics/Shader.h"
#include "platform/textatlas/TextAtlas.h"

namespace {

// Glyph quads lie on whole units from the text's origin and their texels map
// one to one onto pixels (one unit is one pixel on z = 0). An origin between
// two pixels would have the linear filter share each texel between two
// pixels, halving the ink of one-pixel strokes and dots at small sizes: the
// origin moves to the nearest pixel corner instead, by at most half a pixel.
void snapOriginToPixel(Graphics& g) {
  glm::mat4& m = g.modelMatrixStack.curr;
  m[3].x = std::round(m[3].x);
  m[3].y = std::round(m[3].y);
}

// The scale by which the matrix draws text on the screen when it only
// shrinks it evenly, possibly turned by quarter turns (a caption made to fit
// its button, a line made to fit the window); 0 otherwise.
float evenShrink(const glm::mat4& m) {
  const float a = m[0].x, b = m[0].y, c = m[1].x, d = m[1].y;
  const float s = std::sqrt(a * a + b * b);
  if (!(s > 0 && s < 1)) return 0;
  const float tolerance = 1e-4f * s;
  const bool straight = std::abs(b) <= tolerance && std::abs(c) <= tolerance && std::abs(std::abs(a) - std::abs(d)) <= tolerance;
  const bool turned = std::abs(a) <= tolerance && std::abs(d) <= tolerance && std::abs(std::abs(b) - std::abs(c)) <= tolerance;
  return straight || turned ? s : 0;
}

}  // namespace

void fontstashErrorCallback(void* user, int error, int value) {
  Log::e() << "Got fontstash error " << error << " " << value;
  static_cast<Font*>(user)->fontstashError(error, value);
}

Font::~Font() { delete stash; }

bool Font::load(const std::vector<unsigned char>& bytes, float s) {
  delete stash;
  stash = nullptr;
  fontId = -1;
  size = s * 0.5f;
  stash = glfonsCreate(512, 512, TextAtlas::ZERO_TOP_LEFT);
  if (stash == nullptr) {
    Log::e() << "Could not create stash.";
    return false;
  }
  stash->setErrorCallback(fontstashErrorCallback, this);
  fontId = stash->addFontMem("sans", std::vector<unsigned char>(bytes));
  if (fontId == -1) {
    Log::e() << "Font refused: " << stash->fontError();
    Log::e() << "Could not add font normal.";
    return false;
  }
  stash->setFont(fontId);
  stash->setSize(float(int(size)));
  return true;
}

Rectf Font::getRect(const std::string& text, float x, float y) const {
  if (stash == nullptr) {
    Log::e() << "Calling getRect on null Font";
    return Rectf(0, 0, 0, 0);
  }
  float b[4] = {0, 0, 0, 0};
  stash->textBounds(x, y, text, b);
  return Rectf(b[0], b[1], b[2] - b[0], b[3] - b[1]);
}

float Font::getWidth(const std::string& text) const { return getRect(text, 0, 0).width; }

float Font::getHeight(const std::string& text) const { return getRect(text, 0, 0).height; }

glm::vec2 Font::getDims(const std::string& text) const {
  const Rectf r = getRect(text, 0, 0);
  return {r.width, r.height};
}

void Font::draw(Graphics& g, const std::string& text, float x, float y) {
  if (stash == nullptr) {
    Log::e() << "Calling getRect on null Font";
    return;
  }
  // No font shader before the graphics are initialised: nothing to draw with.
  if (!g.fontShader) return;
  FontAtlasGL* gl = static_cast<FontAtlasGL*>(stash->user());
  if (gl->positionLocation == 0) {
    gl->positionLocation = g.fontShader->positionAttr;
    gl->texCoordLocation = g.fontShader->texCoordAttr;
  }
  g.pushMatrix();
  g.translate(x, y, 0);
  if (scale != 1) g.scale(scale);
  // Text drawn smaller is laid out and rasterised at the size it has on the
  // screen, so its glyphs keep whole pixels and clear columns; shrinking the
  // full-size glyphs would let the filter drop or merge columns. The glyphs
  // are made in sixteenths of a pixel, so the text is at most that much
  // shorter per pixel of size than measured.
  const float stateSize = stash->size();
  const float shrink = evenShrink(g.modelMatrixStack.curr);
  const bool resized = shrink > 0 && stateSize * shrink >= 1;
  if (resized) {
    glm::mat4& m = g.modelMatrixStack.curr;
    m[0] /= shrink;
    m[1] /= shrink;
    stash->setSize(stateSize * shrink);
  }
  snapOriginToPixel(g);
  g.fontShader->begin();
  g.fontShader->uniform("mvp", g.getMVP());
  g.fontShader->uniform("color", g.getColor());
  {
    ScopedAlphaBlend blend(g, true);
    stash->drawText(0, 0, text);
  }
  if (resized) stash->setSize(stateSize);
  g.popMatrix();
}

void Font::drawCentred(Graphics& g, const std::string& text, glm::vec2 p) {
  const Rectf r = getRect(text, 0, 0);
  draw(g, text, p.x - (r.x + r.width / 2), p.y - (r.y + r.height / 2));
}

void Font::drawVerticallyCentred(Graphics& g, const std::string& text, glm::vec2 p,
                                 HTextAlign align) {
  if (align == ALIGN_CENTRE) {
    drawCentred(g, text, p);
    return;
  }
  const Rectf r = getRect(text, 0, 0);
  const float y = p.y - (r.y + r.height / 2);
  draw(g, text, align == ALIGN_LEFT ? p.x : p.x - r.width, y);
}

void Font::fontstashError(int error, int) {
  if (error != TextAtlas::ATLAS_FULL || stash == nullptr) return;
  int w = 0, h = 0;
  stash->getAtlasSize(&w, &h);
  if (w < h) {
    stash->expandAtlas(w * 2, h);
  } else {
    stash->expandAtlas(w, h * 2);
  }
}
