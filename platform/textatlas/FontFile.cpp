#include "platform/textatlas/FontFile.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "platform/textatlas/CharstringCheck.h"
#include "platform/textatlas/FontValidator.h"

namespace textatlas {

// A glyph's outline as the rasteriser reads it, freed with it.
struct FontFile::Outline {
  stbtt_vertex* vertices = nullptr;
  int count = 0;
  const stbtt_fontinfo* info = nullptr;
  Outline() = default;
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;
  Outline(Outline&& other) noexcept
      : vertices(other.vertices), count(other.count), info(other.info) {
    other.vertices = nullptr;
  }
  ~Outline() {
    if (vertices) stbtt_FreeShape(info, vertices);
  }
};

std::unique_ptr<FontFile> FontFile::fromBytes(std::vector<unsigned char> bytes, std::string& why) {
  std::unique_ptr<FontFile> font(new FontFile());
  font->bytes = std::move(bytes);
  if (!font->init(font->bytes.data(), font->bytes.size(), why)) return nullptr;
  return font;
}

std::unique_ptr<FontFile> FontFile::fromMemory(const unsigned char* data, size_t size,
                                               std::string& why) {
  std::unique_ptr<FontFile> font(new FontFile());
  if (!font->init(data, size, why)) return nullptr;
  return font;
}

bool FontFile::init(const unsigned char* data, size_t size, std::string& why) {
  if (!validateFont(data, size, why)) return false;
  info = std::make_unique<stbtt_fontinfo>();
  // The rasteriser takes a non-const pointer but only reads.
  if (!stbtt_InitFont(info.get(), const_cast<unsigned char*>(data), 0)) {
    why = "the rasteriser refused the font";
    return false;
  }
  charstrings = info->cff.size > 0;
  if (charstrings) {
    // The rasteriser bounds its CFF reads by a nominal size; give it what is
    // really there.
    info->cff.size = int(size - size_t(info->cff.data - data));
    if (info->fdselect.size != 0) {
      why = "CID-keyed CFF fonts are not supported";
      return false;
    }
  }
  numGlyphs = info->numGlyphs;
  // TrueType outlines were checked whole with the font.
  glyphState.assign(size_t(numGlyphs), charstrings ? 0 : 1);
  return true;
}

FontFile::~FontFile() = default;

int FontFile::glyphIndex(int codepoint) const {
  const int glyph = stbtt_FindGlyphIndex(info.get(), codepoint);
  return glyph > 0 && glyph < numGlyphs ? glyph : 0;
}

float FontFile::scaleForPixelHeight(float pixels) const {
  return stbtt_ScaleForPixelHeight(info.get(), pixels);
}

float FontFile::advance(int glyph, float scale) const {
  int advanceWidth = 0, leftSideBearing = 0;
  stbtt_GetGlyphHMetrics(info.get(), glyph, &advanceWidth, &leftSideBearing);
  return float(advanceWidth) * scale;
}

float FontFile::kernAdvance(int left, int right, float scale) const {
  if (left < 0 || left >= numGlyphs || right < 0 || right >= numGlyphs) return 0;
  // The kerning table's search shifts the first glyph 16 bits up in a signed
  // int; the font check let no pair with such a first glyph through, so it
  // has no kerning.
  if (info->gpos == 0 && left >= 0x8000) return 0;
  return float(stbtt_GetGlyphKernAdvance(info.get(), left, right)) * scale;
}

bool FontFile::glyphIsSafe(int glyph) const {
  if (glyph < 0 || glyph >= numGlyphs) return false;
  uint8_t& state = glyphState[size_t(glyph)];
  if (state == 0) state = charstringIsSafe(*info, glyph) ? 1 : 2;
  return state == 1;
}

FontFile::Outline FontFile::outline(int glyph) const {
  Outline o;
  o.info = info.get();
  if (glyphIsSafe(glyph)) o.count = stbtt_GetGlyphShape(info.get(), glyph, &o.vertices);
  if (o.count < 0) o.count = 0;
  return o;
}

namespace {

// The box of every point of the outline in font units, y up; false when the
// outline is empty.
bool outlineBounds(const stbtt_vertex* v, int count, int& x0, int& y0, int& x1, int& y1) {
  if (count <= 0) return false;
  x0 = x1 = v[0].x;
  y0 = y1 = v[0].y;
  auto add = [&](int x, int y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  for (int i = 0; i < count; ++i) {
    add(v[i].x, v[i].y);
    if (v[i].type == STBTT_vcurve || v[i].type == STBTT_vcubic) add(v[i].cx, v[i].cy);
    if (v[i].type == STBTT_vcubic) add(v[i].cx1, v[i].cy1);
  }
  return true;
}

void pixelBox(const stbtt_vertex* v, int count, float scale, int& x0, int& y0, int& x1, int& y1) {
  int ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
  if (!outlineBounds(v, count, ux0, uy0, ux1, uy1)) {
    x0 = y0 = x1 = y1 = 0;
    return;
  }
  // Pixels touched, y flipped to grow downwards.
  x0 = int(std::floor(float(ux0) * scale));
  y0 = int(std::floor(float(-uy1) * scale));
  x1 = int(std::ceil(float(ux1) * scale));
  y1 = int(std::ceil(float(-uy0) * scale));
}

}  // namespace

void FontFile::bitmapBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const {
  const Outline o = outline(glyph);
  pixelBox(o.vertices, o.count, scale, x0, y0, x1, y1);
}

void FontFile::render(unsigned char* out, int w, int h, int stride, float scale, int glyph) const {
  const Outline o = outline(glyph);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  pixelBox(o.vertices, o.count, scale, x0, y0, x1, y1);
  if (o.count == 0 || w <= 0 || h <= 0) return;
  stbtt__bitmap bitmap;
  bitmap.w = w;
  bitmap.h = h;
  bitmap.stride = stride;
  bitmap.pixels = out;
  stbtt_Rasterize(&bitmap, 0.35f, o.vertices, o.count, scale, scale, 0, 0, x0, y0, 1, info->userdata);
}

bool FontFile::inkSpan(int glyph, float scale, float& left, float& right) const {
  left = right = 0;
  const Outline o = outline(glyph);
  int ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
  if (!outlineBounds(o.vertices, o.count, ux0, uy0, ux1, uy1)) return false;
  left = float(ux0) * scale;
  right = float(ux1) * scale;
  return true;
}

void FontFile::renderAcross(unsigned char* out, int columns, int h, int stride, float scale, int glyph) const {
  const Outline o = outline(glyph);
  int ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
  if (!outlineBounds(o.vertices, o.count, ux0, uy0, ux1, uy1) || columns <= 0 || h <= 0) return;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  pixelBox(o.vertices, o.count, scale, x0, y0, x1, y1);
  // An outline without width (a lone vertical line) has nothing to stretch:
  // it keeps its scale and stands at the left edge.
  const float span = float(ux1 - ux0);
  const float scaleX = span > 0 ? float(columns) / span : scale;
  const float shiftX = -float(ux0) * scaleX;
  stbtt__bitmap bitmap;
  bitmap.w = columns;
  bitmap.h = h;
  bitmap.stride = stride;
  bitmap.pixels = out;
  stbtt_Rasterize(&bitmap, 0.35f, o.vertices, o.count, scaleX, scale, shiftX, 0, 0, y0, 1, info->userdata);
}

}  // namespace textatlas
