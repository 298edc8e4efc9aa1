#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace textatlas {

// One TrueType or OpenType font read from memory, checked before the
// rasteriser sees it: the whole font when it is read (tables, character map,
// metrics, kerning, TrueType outlines), each CFF glyph the first time it is
// outlined. Glyph indices it hands out are always valid; a glyph whose outline
// fails its check has an empty box and draws nothing.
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

  int glyphCount() const { return numGlyphs; }
  // 0 (the missing-glyph glyph) for code points the font lacks.
  int glyphIndex(int codepoint) const;
  // Scale from font units to pixels for a line of `pixels` from ascender to
  // descender.
  float scaleForPixelHeight(float pixels) const;
  float advance(int glyph, float scale) const;
  // Kerning between two glyphs in pixels (negative pulls them together), from
  // the glyph positioning table's pair adjustments or else the kerning table.
  float kernAdvance(int left, int right, float scale) const;
  // Bitmap box relative to the pen on the baseline, y down: every point of the
  // outline (control points included) lies inside it.
  void bitmapBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const;
  // Rasterises into a w by h window of a larger single-channel bitmap, the
  // window's top left at the box's top left.
  void render(unsigned char* out, int w, int h, int stride, float scale, int glyph) const;
  // The outline's left and right ends in pixels from the pen (every point of
  // the outline, control points included, as for the bitmap box); false and
  // both 0 when the glyph has no outline.
  bool inkSpan(int glyph, float scale, float& left, float& right) const;
  // Rasterises the outline stretched across `columns`: its left end on the
  // window's left edge and its right end on the right edge of the last
  // column, rows as in `render` (the bitmap box's top row first, `scale` in
  // both directions before the stretch).
  void renderAcross(unsigned char* out, int columns, int h, int stride, float scale, int glyph) const;
  // Whether the glyph's outline passed its check (checking it if need be).
  bool glyphIsSafe(int glyph) const;

 private:
  struct Outline;
  FontFile() = default;
  bool init(const unsigned char* data, size_t size, std::string& why);
  Outline outline(int glyph) const;

  std::vector<unsigned char> bytes;
  std::unique_ptr<stbtt_fontinfo> info;
  int numGlyphs = 0;
  bool charstrings = false;
  // Per glyph: 0 not checked yet, 1 safe, 2 refused.
  mutable std::vector<uint8_t> glyphState;
};

}  // namespace textatlas
