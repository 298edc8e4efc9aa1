#include "platform/textatlas/TextAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/textatlas/Utf8.h"

namespace {

// Empty texels around every glyph, so linear filtering never picks up a
// neighbour.
constexpr int kPad = 1;
// Glyph bitmaps larger than this are not cached (only their advance counts);
// it also bounds what a corrupt glyph box can ask for.
constexpr int kMaxGlyphSide = 2048;
constexpr int kMaxAtlasSide = 8192;
// Vertices gathered before they are handed to the draw callback.
constexpr size_t kBatchVertices = 6 * 256;
// Glyphs whose ink is at most this many pixels wide keep clear of their
// neighbours' ink.
constexpr int kNarrowInk = 2;

// A glyph whose every part is thinner than a pixel (a full stop, a hyphen or
// a thin stroke at a small size) has no texel fully covered, and area
// coverage alone would draw it as a faint smudge or not visibly at all. Its
// coverage is stretched so that its strongest texel is full ink: every glyph
// keeps a mark at every size, as dropout control keeps one on in bitmap
// rasterisers. A glyph with a fully covered texel is left as it is.
void keepDropouts(unsigned char* ink, int w, int h, int stride) {
  int peak = 0;
  for (int row = 0; row < h; ++row) {
    const unsigned char* line = ink + size_t(row) * size_t(stride);
    peak = std::max(peak, int(*std::max_element(line, line + w)));
  }
  if (peak == 0 || peak == 255) return;
  for (int row = 0; row < h; ++row) {
    unsigned char* line = ink + size_t(row) * size_t(stride);
    for (int col = 0; col < w; ++col) line[col] = static_cast<unsigned char>((line[col] * 255 + peak / 2) / peak);
  }
}

// The first column with ink and the one after the last, of a w by h bitmap;
// both 0 when it has none.
void inkColumns(const unsigned char* ink, int w, int h, int stride, int& left, int& right) {
  left = right = 0;
  for (int col = 0; col < w; ++col) {
    bool inked = false;
    for (int row = 0; row < h && !inked; ++row) inked = ink[size_t(row) * size_t(stride) + size_t(col)] != 0;
    if (!inked) continue;
    if (right == 0) left = col;
    right = col + 1;
  }
}

}  // namespace

TextAtlas* TextAtlas::create(int width, int height, int flags, const TextAtlasCallbacks& callbacks) {
  TextAtlas* atlas = new TextAtlas();
  atlas->callbacks = callbacks;
  if (width < 1 || height < 1 || width > kMaxAtlasSide || height > kMaxAtlasSide) {
    delete atlas;
    return nullptr;
  }
  atlas->zeroTopLeft = (flags & ZERO_TOP_LEFT) != 0;
  atlas->width = width;
  atlas->height = height;
  atlas->texels.assign(size_t(width) * size_t(height), 0);
  atlas->resetPacker(0, 0);
  if (callbacks.create && !callbacks.create(callbacks.user, width, height)) {
    delete atlas;
    return nullptr;
  }
  atlas->markDirty(0, 0, width, height);
  return atlas;
}

TextAtlas::~TextAtlas() {
  if (callbacks.destroy) callbacks.destroy(callbacks.user);
}

void TextAtlas::setErrorCallback(ErrorCallback callback, void* user) {
  errorCallback = callback;
  errorUser = user;
}

int TextAtlas::addFontMem(const std::string& name, std::vector<unsigned char> bytes) {
  lastFontError.clear();
  auto file = textatlas::FontFile::fromBytes(std::move(bytes), lastFontError);
  if (!file) return -1;
  fonts.push_back(Font{name, std::move(file)});
  return int(fonts.size()) - 1;
}

void TextAtlas::setFont(int font) { currentFont = font; }

void TextAtlas::setSize(float size) { currentSize = size; }

void TextAtlas::getAtlasSize(int* w, int* h) const {
  if (w) *w = width;
  if (h) *h = height;
}

void TextAtlas::resetPacker(int keepWidth, int keepHeight) {
  nodes.resize(size_t(width));
  stbrp_init_target(&packer, width, height, nodes.data(), int(nodes.size()));
  if (keepWidth > 0 && keepHeight > 0) {
    // On an empty skyline the first rectangle lands at (0, 0): the area of
    // the glyphs already placed stays taken.
    stbrp_rect kept{};
    kept.w = keepWidth;
    kept.h = keepHeight;
    stbrp_pack_rects(&packer, &kept, 1);
  }
}

bool TextAtlas::pack(int w, int h, int& x, int& y) {
  stbrp_rect r{};
  r.w = w;
  r.h = h;
  stbrp_pack_rects(&packer, &r, 1);
  if (!r.was_packed) return false;
  x = r.x;
  y = r.y;
  return true;
}

void TextAtlas::markDirty(int x0, int y0, int x1, int y1) {
  if (dirty[0] >= dirty[2] || dirty[1] >= dirty[3]) {
    dirty[0] = x0, dirty[1] = y0, dirty[2] = x1, dirty[3] = y1;
    return;
  }
  dirty[0] = std::min(dirty[0], x0);
  dirty[1] = std::min(dirty[1], y0);
  dirty[2] = std::max(dirty[2], x1);
  dirty[3] = std::max(dirty[3], y1);
}

const TextAtlas::Glyph* TextAtlas::glyph(uint32_t codepoint) {
  if (currentFont < 0 || currentFont >= int(fonts.size())) return nullptr;
  if (!(currentSize >= 1.0f) || currentSize > 65535.0f) return nullptr;
  const int pixelSize = int(currentSize);
  const uint64_t key = uint64_t(currentFont) << 48 | uint64_t(pixelSize) << 32 | codepoint;
  auto found = glyphs.find(key);
  if (found != glyphs.end()) return &found->second;

  const textatlas::FontFile& file = *fonts[size_t(currentFont)].file;
  Glyph g;
  g.index = file.glyphIndex(int(codepoint));
  const float scale = file.scaleForPixelHeight(float(pixelSize));
  g.advance = file.advance(g.index, scale);
  int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  file.bitmapBox(g.index, scale, bx0, by0, bx1, by1);
  const int64_t bw = int64_t(bx1) - bx0, bh = int64_t(by1) - by0;
  if (bw > 0 && bh > 0 && bw <= kMaxGlyphSide && bh <= kMaxGlyphSide) {
    const int w = int(bw) + 2 * kPad, h = int(bh) + 2 * kPad;
    int x = 0, y = 0;
    bool packed = pack(w, h, x, y);
    if (!packed && errorCallback) {
      errorCallback(errorUser, ATLAS_FULL, 0);
      packed = pack(w, h, x, y);
    }
    if (packed) {
      unsigned char* ink = &texels[size_t(y + kPad) * size_t(width) + size_t(x + kPad)];
      file.render(ink, int(bw), int(bh), width, scale, g.index);
      keepDropouts(ink, int(bw), int(bh), width);
      inkColumns(ink, int(bw), int(bh), width, g.inkLeft, g.inkRight);
      g.inkLeft += bx0;
      g.inkRight += bx0;
      markDirty(x, y, x + w, y + h);
      g.x0 = x;
      g.y0 = y;
      g.x1 = x + w;
      g.y1 = y + h;
      g.offsetX = bx0 - kPad;
      g.offsetY = by0 - kPad;
    }
  }
  return &glyphs.emplace(key, g).first->second;
}

float TextAtlas::kerning(const Glyph* previous, const Glyph& next) const {
  if (previous == nullptr) return 0;
  const textatlas::FontFile& file = *fonts[size_t(currentFont)].file;
  return file.kernAdvance(previous->index, next.index, file.scaleForPixelHeight(float(int(currentSize))));
}

template <typename Place>
float TextAtlas::layOut(float x, const std::string& text, Place&& place) {
  float pen = x;
  const Glyph* previous = nullptr;
  // The column after the ink of the last glyph that had ink, and whether
  // that glyph was a narrow mark.
  float inkEnd = 0;
  bool narrowBefore = false;
  bool anyInk = false;
  for (size_t pos = 0; pos < text.size();) {
    const Glyph* g = glyph(textatlas::decodeUtf8(text, pos));
    if (g == nullptr) continue;
    pen += kerning(previous, *g);
    previous = g;
    const int inkWidth = g->inkRight - g->inkLeft;
    if (inkWidth > 0) {
      // A mark at most kNarrowInk pixels wide (a full stop, a comma, a thin
      // stem at a small size) that touched its neighbour's ink would read
      // as part of it ("-22.3" as "-223"): it keeps a clear pixel column on
      // each side, and the text after it moves along.
      const bool narrow = inkWidth <= kNarrowInk;
      const float inkStart = std::round(pen) + float(g->inkLeft);
      if (anyInk && (narrow || narrowBefore) && inkStart < inkEnd + 1) pen += inkEnd + 1 - inkStart;
      inkEnd = std::round(pen) + float(g->inkRight);
      narrowBefore = narrow;
      anyInk = true;
    }
    place(*g, pen);
    pen += g->advance;
  }
  return pen;
}

float TextAtlas::textBounds(float x, float y, const std::string& text, float* bounds) {
  float minX = x, maxX = x, minY = y, maxY = y;
  const float pen = layOut(x, text, [&](const Glyph& g, float penX) {
    if (g.x1 <= g.x0) return;
    // The ink: the glyph's texels without their empty border.
    const float left = std::round(penX) + float(g.offsetX + kPad);
    const float right = left + float(g.x1 - g.x0 - 2 * kPad);
    const float top = zeroTopLeft ? std::round(y) + float(g.offsetY + kPad)
                                  : std::round(y) - float(g.offsetY + (g.y1 - g.y0) - kPad);
    const float bottom = top + float(g.y1 - g.y0 - 2 * kPad);
    minX = std::min(minX, left);
    maxX = std::max(maxX, right);
    minY = std::min(minY, top);
    maxY = std::max(maxY, bottom);
  });
  if (bounds) {
    bounds[0] = minX;
    bounds[1] = minY;
    bounds[2] = maxX;
    bounds[3] = maxY;
  }
  return pen - x;
}

void TextAtlas::addQuad(const Glyph& g, float penX, float penY) {
  const float w = float(g.x1 - g.x0), h = float(g.y1 - g.y0);
  const float x0 = std::round(penX) + float(g.offsetX);
  const float x1 = x0 + w;
  float y0 = std::round(penY) + float(g.offsetY);
  float y1 = y0 + h;
  if (!zeroTopLeft) {  // y up: mirror about the baseline
    y0 = std::round(penY) - float(g.offsetY);
    y1 = y0 - h;
  }
  const float s0 = float(g.x0), s1 = float(g.x1), t0 = float(g.y0), t1 = float(g.y1);
  const float quadPositions[] = {x0, y0, x1, y1, x1, y0, x0, y0, x0, y1, x1, y1};
  const float quadTexels[] = {s0, t0, s1, t1, s1, t0, s0, t0, s0, t1, s1, t1};
  positions.insert(positions.end(), std::begin(quadPositions), std::end(quadPositions));
  texCoords.insert(texCoords.end(), std::begin(quadTexels), std::end(quadTexels));
}

void TextAtlas::flush() {
  if (dirty[0] < dirty[2] && dirty[1] < dirty[3]) {
    if (callbacks.update) {
      int rect[4] = {dirty[0], dirty[1], dirty[2], dirty[3]};
      callbacks.update(callbacks.user, rect, texels.data());
    }
    dirty[0] = dirty[1] = dirty[2] = dirty[3] = 0;
  }
  if (positions.empty()) return;
  // Texel coordinates become 0..1 of the atlas as it is now.
  for (size_t i = 0; i < texCoords.size(); i += 2) {
    texCoords[i] /= float(width);
    texCoords[i + 1] /= float(height);
  }
  if (callbacks.draw) {
    callbacks.draw(callbacks.user, positions.data(), texCoords.data(), int(positions.size() / 2));
  }
  positions.clear();
  texCoords.clear();
}

float TextAtlas::drawText(float x, float y, const std::string& text) {
  const float pen = layOut(x, text, [&](const Glyph& g, float penX) {
    if (g.x1 <= g.x0) return;
    if (positions.size() / 2 + 6 > kBatchVertices) flush();
    addQuad(g, penX, y);
  });
  flush();
  return pen;
}

bool TextAtlas::expandAtlas(int w, int h) {
  w = std::max(w, width);
  h = std::max(h, height);
  if (w == width && h == height) return true;
  if (w > kMaxAtlasSide || h > kMaxAtlasSide) return false;
  // What was gathered so far is drawn with the atlas it refers to.
  flush();
  if (callbacks.resize && !callbacks.resize(callbacks.user, w, h)) return false;
  std::vector<unsigned char> grown(size_t(w) * size_t(h), 0);
  for (int row = 0; row < height; ++row) {
    std::memcpy(&grown[size_t(row) * size_t(w)], &texels[size_t(row) * size_t(width)], size_t(width));
  }
  const int oldWidth = width, oldHeight = height;
  texels.swap(grown);
  width = w;
  height = h;
  resetPacker(oldWidth, oldHeight);
  // The texture was made anew: upload all of it.
  markDirty(0, 0, width, height);
  return true;
}
