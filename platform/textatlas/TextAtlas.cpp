#include "platform/textatlas/TextAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

float TextAtlas::pixelSize() const { return std::floor(currentSize * 16) / 16; }

uint64_t TextAtlas::glyphKey(uint32_t codepoint) const {
  // 21 bits of code point, 20 of size in sixteenths (at most 65535 pixels).
  return uint64_t(currentFont) << 41 | uint64_t(pixelSize() * 16) << 21 | codepoint;
}

const TextAtlas::Glyph* TextAtlas::glyph(uint32_t codepoint) {
  if (currentFont < 0 || currentFont >= int(fonts.size())) return nullptr;
  if (!(currentSize >= 1.0f) || currentSize > 65535.0f) return nullptr;
  const uint64_t key = glyphKey(codepoint);
  auto found = glyphs.find(key);
  if (found != glyphs.end()) return &found->second;

  const textatlas::FontFile& file = *fonts[size_t(currentFont)].file;
  Glyph g;
  g.index = file.glyphIndex(int(codepoint));
  const float scale = file.scaleForPixelHeight(pixelSize());
  g.advance = file.advance(g.index, scale);
  int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  file.bitmapBox(g.index, scale, bx0, by0, bx1, by1);
  g.blank = !(bx1 > bx0 && by1 > by0);
  const int64_t bw = int64_t(bx1) - bx0, bh = int64_t(by1) - by0;
  if (!g.blank && bw <= kMaxGlyphSide && bh <= kMaxGlyphSide &&
      file.inkSpan(g.index, scale, g.inkLeft, g.inkRight)) {
    g.inked = true;
    g.columns = std::max(1, int(std::lround(g.inkRight - g.inkLeft)));
    g.offset = std::floor((g.inkLeft + g.inkRight - float(g.columns)) / 2 + 0.5f);
    g.top = by0;
    g.bottom = by1;
  }
  return &glyphs.emplace(key, g).first->second;
}

const TextAtlas::Bitmap* TextAtlas::bitmap(uint32_t codepoint, const Glyph& g, int columns) {
  const BitmapKey key{glyphKey(codepoint), columns};
  auto found = bitmaps.find(key);
  if (found != bitmaps.end()) return found->second.x1 > found->second.x0 ? &found->second : nullptr;

  Bitmap b;
  if (g.inked && columns > 0 && columns <= kMaxGlyphSide + 1) {
    const int bh = g.bottom - g.top;
    const int w = columns + 2 * kPad, h = bh + 2 * kPad;
    int x = 0, y = 0;
    bool packed = pack(w, h, x, y);
    if (!packed && errorCallback) {
      errorCallback(errorUser, ATLAS_FULL, 0);
      packed = pack(w, h, x, y);
    }
    if (packed) {
      const textatlas::FontFile& file = *fonts[size_t(currentFont)].file;
      unsigned char* ink = &texels[size_t(y + kPad) * size_t(width) + size_t(x + kPad)];
      file.renderAcross(ink, columns, bh, width, file.scaleForPixelHeight(pixelSize()), g.index);
      keepDropouts(ink, columns, bh, width);
      markDirty(x, y, x + w, y + h);
      b.x0 = x;
      b.y0 = y;
      b.x1 = x + w;
      b.y1 = y + h;
    }
  }
  const Bitmap& kept = bitmaps.emplace(key, b).first->second;
  return kept.x1 > kept.x0 ? &kept : nullptr;
}

float TextAtlas::kerning(const Glyph* previous, const Glyph& next) const {
  if (previous == nullptr) return 0;
  const textatlas::FontFile& file = *fonts[size_t(currentFont)].file;
  return file.kernAdvance(previous->index, next.index, file.scaleForPixelHeight(pixelSize()));
}

namespace {

// Marks that make up a number: its digits, sign, point and separators.
bool numeric(uint32_t c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == 0x2212; }
bool digit(uint32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// The pen follows the font's advances and kerning exactly, from the text's
// origin; nothing is added per glyph, so the text is as long as the font
// makes it. The ink of each glyph is fitted to whole pixel columns, so its
// edges are sharp and a thin stroke is one full column rather than two
// half-inked ones: the outline is stretched across its width rounded (at
// least one column), centred where the pen puts it. Rounding each glyph on
// its own may move two neighbours' ink together or apart by more than a
// column, which at small sizes is the font's whole gap; so the gap between
// two glyphs' ink is kept to the gap the font means, rounded down or (inside
// a word, by at most half a column) up, and:
// - inside a word no gap is wider than a space's own advance (at least one
//   column), and across a space the gap is wider than that: words stay
//   words and a space never vanishes;
// - where the font leaves a gap a clear column stays, and between the marks
//   of a number ("-28.5") always: no digit touches the next, no point reads
//   as part of a digit. Two letters, which at the smallest sizes have under
//   a pixel between them, may touch instead, but never overlap more than
//   the font overlaps them, rounded.
// A glyph whose gap to the one before is too narrow moves right, within a
// pixel of where the pen puts it; beyond that a glyph of four columns or
// more gives up its first column; beyond that only a space or a number's
// mark moves it further. One whose gap is too wide moves left, within a
// pixel, then takes a column (when it has three or more), then moves on.
// Only the glyph being placed moves, so a text's layout begins as the layout
// of any text it starts with.
template <typename Place>
float TextAtlas::layOut(float x, const std::string& text, Place&& place) {
  // Columns are counted in floats holding whole numbers: a damaged font's
  // advances may go beyond any int.
  const float origin = std::round(x);
  float pen = 0;  // from the origin
  const Glyph* previous = nullptr;
  const Glyph* space = glyph(' ');
  const float widestInWord = std::max(1.0f, space != nullptr ? std::floor(space->advance) : 1.0f);
  // The last glyph with ink: its code point, the column after its ink and
  // where its outline ends.
  const Glyph* before = nullptr;
  uint32_t beforeCodepoint = 0;
  float inkEnd = 0, idealEnd = 0;
  bool blankSince = false;  // a space came after it
  for (size_t pos = 0; pos < text.size();) {
    const uint32_t codepoint = textatlas::decodeUtf8(text, pos);
    const Glyph* g = glyph(codepoint);
    if (g == nullptr) continue;
    pen += kerning(previous, *g);
    previous = g;
    if (!g->inked) {
      if (g->blank && g->advance > 0) blankSince = true;
      pen += g->advance;
      continue;
    }
    const float idealLeft = pen + g->inkLeft;
    const float centredLeft = pen + (g->inkLeft + g->inkRight - float(g->columns)) / 2;
    float left = std::floor(pen + 0.5f) + g->offset;
    int columns = g->columns;
    const float gap = left - inkEnd;
    if (before != nullptr && std::isfinite(gap)) {
      const float ideal = idealLeft - idealEnd;
      // The gap wanted (least to most): the font's, rounded down or up, with
      // the limits above; and the least it must be, whatever it takes. Where
      // the font overlaps two glyphs' boxes (a kerned "LT" or "AV"), their
      // columns overlap only by the overlap rounded: at small sizes a whole
      // column more would hide a stroke.
      float least = ideal < 0 ? std::round(ideal) : std::floor(ideal), most = std::ceil(ideal);
      float mustBe = std::min(0.0f, least);
      if (blankSince) {
        least = std::max(least, widestInWord + 1);
        most = std::max(most, least);
        mustBe = least;
      } else {
        // Inside a word a gap is never rounded up past the font's by more
        // than half a column: one gap a column wider than the rest splits
        // the word.
        if (ideal > 0) least = std::max(least, 1.0f);
        most = std::min(std::max(std::round(ideal), 1.0f), widestInWord);
        least = std::min(least, most);
        if (numeric(codepoint) && numeric(beforeCodepoint) && (digit(codepoint) || digit(beforeCodepoint))) {
          mustBe = least;
        }
      }
      if (gap < least) {
        const float need = least - gap;
        const float move = std::clamp(std::floor(centredLeft + 1) - left, 0.0f, need);
        const float narrow = columns >= 4 ? std::clamp(need - move, 0.0f, 1.0f) : 0.0f;
        const float forced = std::max(0.0f, mustBe - (gap + move + narrow));
        left += move + narrow + forced;
        columns -= int(narrow);
      } else if (gap > most) {
        const float excess = gap - most;
        const float move = std::clamp(left - std::ceil(centredLeft - 1), 0.0f, excess);
        const float widen = columns >= 3 ? std::clamp(excess - move, 0.0f, 1.0f) : 0.0f;
        left -= excess;
        columns += int(widen);
      }
    }
    if (const Bitmap* b = bitmap(codepoint, *g, columns)) place(*g, *b, origin + left);
    before = g;
    beforeCodepoint = codepoint;
    inkEnd = left + float(columns);
    idealEnd = pen + g->inkRight;
    blankSince = false;
    pen += g->advance;
  }
  return x + pen;
}

float TextAtlas::textBounds(float x, float y, const std::string& text, float* bounds) {
  float minX = x, maxX = x, minY = y, maxY = y;
  const float baseline = std::round(y);
  const float pen = layOut(x, text, [&](const Glyph& g, const Bitmap& b, float left) {
    const float right = left + float(b.x1 - b.x0 - 2 * kPad);
    const float top = zeroTopLeft ? baseline + float(g.top) : baseline - float(g.bottom);
    const float bottom = top + float(g.bottom - g.top);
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

void TextAtlas::addQuad(const Glyph& g, const Bitmap& b, float left, float baseline) {
  const float w = float(b.x1 - b.x0), h = float(b.y1 - b.y0);
  const float x0 = left - float(kPad);
  const float x1 = x0 + w;
  float y0 = baseline + float(g.top - kPad);
  float y1 = y0 + h;
  if (!zeroTopLeft) {  // y up: mirror about the baseline
    y0 = baseline - float(g.top - kPad);
    y1 = y0 - h;
  }
  const float s0 = float(b.x0), s1 = float(b.x1), t0 = float(b.y0), t1 = float(b.y1);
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
  const float baseline = std::round(y);
  const float pen = layOut(x, text, [&](const Glyph& g, const Bitmap& b, float left) {
    if (positions.size() / 2 + 6 > kBatchVertices) flush();
    addQuad(g, b, left, baseline);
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
