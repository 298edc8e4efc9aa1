#include "platform/textatlas/FontFile.h"

#include <stb_truetype.h>

#include "platform/textatlas/FontValidator.h"

namespace textatlas {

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
  // The rasteriser bounds its CFF reads by a nominal size; give it what is
  // really there.
  if (info->cff.size > 0) info->cff.size = int(size - size_t(info->cff.data - data));
  numGlyphs = info->numGlyphs;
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

void FontFile::bitmapBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const {
  stbtt_GetGlyphBitmapBox(info.get(), glyph, scale, scale, &x0, &y0, &x1, &y1);
}

void FontFile::render(unsigned char* out, int w, int h, int stride, float scale, int glyph) const {
  stbtt_MakeGlyphBitmap(info.get(), out, w, h, stride, scale, scale, glyph);
}

}  // namespace textatlas
