#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <stb_rect_pack.h>

#include "platform/textatlas/FontFile.h"

// The GL side of an atlas: five callbacks that create, resize, update and
// draw the atlas texture and free the back end. The atlas itself makes no GL
// call. `user` is handed back to every callback.
struct TextAtlasCallbacks {
  void* user = nullptr;
  // Returns 1 when the texture (and whatever the back end draws with) exists.
  int (*create)(void* user, int width, int height) = nullptr;
  int (*resize)(void* user, int width, int height) = nullptr;
  // rect is x0, y0, x1, y1 in texels; data is the whole atlas, row after row.
  void (*update)(void* user, int* rect, const unsigned char* data) = nullptr;
  // Triangles: `count` vertices of two floats of position and two of texture
  // coordinate (0..1), in separate arrays.
  void (*draw)(void* user, const float* positions, const float* texCoords, int count) = nullptr;
  void (*destroy)(void* user) = nullptr;
};

// A glyph atlas with a glyph cache and single-line layout over TrueType fonts:
// fonts added from memory under a name, a current font and pixel size (in
// sixteenths of a pixel), text bounds and text drawing at a point (left end of the
// baseline, y down) with the font's kerning, and growth of the atlas when it
// fills up. Text is UTF-8;
// malformed bytes draw as the replacement character. Main thread only.
class TextAtlas {
 public:
  enum Flags { ZERO_TOP_LEFT = 1 };
  enum Error { ATLAS_FULL = 1 };
  using ErrorCallback = void (*)(void* user, int error, int value);

  // Null when the size is not 1..8192 or the create callback fails; the
  // destroy callback has then been called.
  static TextAtlas* create(int width, int height, int flags, const TextAtlasCallbacks& callbacks);
  // Calls the destroy callback.
  ~TextAtlas();
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  void setErrorCallback(ErrorCallback callback, void* user);
  // The handle of the font, or -1 when the bytes are not a readable font
  // (fontError() then says why).
  int addFontMem(const std::string& name, std::vector<unsigned char> bytes);
  const std::string& fontError() const { return lastFontError; }
  void setFont(int font);
  void setSize(float size);
  int font() const { return currentFont; }
  float size() const { return currentSize; }

  // Returns the advance; bounds receives min x, min y, max x, max y of the
  // glyph boxes and the start point.
  float textBounds(float x, float y, const std::string& text, float* bounds);
  // Draws through the callbacks; returns the pen position after the text.
  float drawText(float x, float y, const std::string& text);

  // Grows to at least the given size, keeping every glyph where it is.
  bool expandAtlas(int width, int height);
  void getAtlasSize(int* width, int* height) const;
  // The `user` pointer of the callbacks.
  void* user() const { return callbacks.user; }

 private:
  // A glyph of one font at one size.
  struct Glyph {
    int index = 0;
    float advance = 0;
    // Without an outline (a space); a glyph with one too large to cache is
    // neither blank nor inked: it only moves the pen.
    bool blank = true;
    bool inked = false;
    // The outline's left and right ends from the pen, in pixels.
    float inkLeft = 0, inkRight = 0;
    // The whole pixel columns its ink takes when nothing around it asks
    // otherwise: its width rounded, at least one.
    int columns = 0;
    // Its first column of ink from the pen's pixel: the fitted columns
    // centred on the outline, rounded (a whole number).
    float offset = 0;
    // Rows of its bitmap from the baseline, y down: top <= y < bottom.
    int top = 0, bottom = 0;
  };
  // A glyph's ink stretched across a whole number of columns, in the atlas.
  struct Bitmap {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // texels in the atlas, padding included; empty when x1 == x0
  };
  struct BitmapKey {
    uint64_t glyph;
    int columns;
    bool operator==(const BitmapKey&) const = default;
  };
  struct BitmapKeyHash {
    size_t operator()(const BitmapKey& k) const { return std::hash<uint64_t>()(k.glyph * 31 + uint64_t(k.columns)); }
  };
  struct Font {
    std::string name;
    std::unique_ptr<textatlas::FontFile> file;
  };

  TextAtlas() = default;
  bool zeroTopLeft = true;
  // The current size as glyphs are made at it: in sixteenths of a pixel.
  float pixelSize() const;
  uint64_t glyphKey(uint32_t codepoint) const;
  const Glyph* glyph(uint32_t codepoint);
  // The glyph fitted to `columns`, rendered on first use; null when it has
  // no ink, is too large to cache, or does not fit in the atlas.
  const Bitmap* bitmap(uint32_t codepoint, const Glyph& g, int columns);
  bool pack(int w, int h, int& x, int& y);
  void resetPacker(int keepWidth, int keepHeight);
  void markDirty(int x0, int y0, int x1, int y1);
  void flush();
  // A quad of the bitmap with its ink's first column at `left` and the
  // baseline at `baseline`, both whole pixels.
  void addQuad(const Glyph& g, const Bitmap& b, float left, float baseline);
  // Pen movement between two glyphs of the current font at the current size.
  float kerning(const Glyph* previous, const Glyph& next) const;
  // The single-line layout both measuring and drawing use: calls `place`
  // with every glyph that has ink, the column its ink starts at and the
  // number of columns it takes; returns the pen after the text.
  template <typename Place>
  float layOut(float x, const std::string& text, Place&& place);

  TextAtlasCallbacks callbacks;
  ErrorCallback errorCallback = nullptr;
  void* errorUser = nullptr;
  int width = 0, height = 0;
  std::vector<unsigned char> texels;
  int dirty[4] = {0, 0, 0, 0};
  stbrp_context packer{};
  std::vector<stbrp_node> nodes;
  std::vector<Font> fonts;
  std::string lastFontError;
  int currentFont = -1;
  float currentSize = 12;
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::unordered_map<BitmapKey, Bitmap, BitmapKeyHash> bitmaps;
  std::vector<float> positions, texCoords;  // texture coordinates in texels until drawn
};
