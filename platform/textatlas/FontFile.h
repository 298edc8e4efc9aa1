#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace textatlas {

// One TrueType or OpenType font read from memory, checked before the
// rasteriser sees it. Glyph indices it hands out are always valid.
class FontFile {
 public:
  // Null (with a reason) when the bytes are not a font that can be read safely.
  static std::unique_ptr<FontFile> fromBytes(std::vector<unsigned char> bytes, std::string& why);
  // The same over memory the caller keeps alive and unchanged for the life of
  // the FontFile (tests place fonts between guard pages this way).
  static std::unique_ptr<FontFile> fromMemory(const unsigned char* data, size_t size,
                                              std::string& why);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  // 0 (the missing-glyph glyph) for code points the font lacks.
  int glyphIndex(int codepoint) const;
  // Scale from font units to pixels for a line of `pixels` from ascender to
  // descender.
  float scaleForPixelHeight(float pixels) const;
  float advance(int glyph, float scale) const;
  // Bitmap box relative to the pen on the baseline, y down.
  void bitmapBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const;
  // Rasterises into a w by h window of a larger single-channel bitmap.
  void render(unsigned char* out, int w, int h, int stride, float scale, int glyph) const;

 private:
  FontFile() = default;
  bool init(const unsigned char* data, size_t size, std::string& why);
  std::vector<unsigned char> bytes;
  std::unique_ptr<stbtt_fontinfo> info;
  int numGlyphs = 0;
};

}  // namespace textatlas
