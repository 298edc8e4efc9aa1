// Font bytes from outside (a damaged or hostile font file): read them the way
// the text renderer does, then outline, measure, kern and rasterise every
// glyph, and lay out and draw text through a glyph atlas with no GPU behind
// it. A font must either be refused or be used without a crash, an assertion
// or a read outside its bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/textatlas/FontFile.h"
#include "platform/textatlas/TextAtlas.h"

namespace {

// The rasteriser is a prebuilt library the sanitizers do not see into, so
// the bytes it reads sit flush against an inaccessible region: a read past
// their end (or far before their start) faults.
class GuardedArena {
 public:
  static constexpr size_t kGuard = size_t(4) << 30;
  static constexpr size_t kArena = size_t(64) << 20;

  GuardedArena() {
    page = size_t(sysconf(_SC_PAGESIZE));
    base = static_cast<unsigned char*>(mmap(nullptr, 2 * kGuard + kArena, PROT_NONE,
                                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (base == MAP_FAILED) std::abort();
  }

  // A copy of the bytes ending where the guard after the arena starts; null
  // when they do not fit.
  const unsigned char* place(const uint8_t* data, size_t size) {
    unsigned char* arenaEnd = base + kGuard + kArena;
    if (open != 0) mprotect(arenaEnd - open, open, PROT_NONE);
    open = (size + page - 1) / page * page;
    if (open == 0) open = page;
    if (open > kArena) {
      open = 0;
      return nullptr;
    }
    mprotect(arenaEnd - open, open, PROT_READ | PROT_WRITE);
    unsigned char* at = arenaEnd - size;
    if (size > 0) std::memcpy(at, data, size);
    return at;
  }

 private:
  unsigned char* base = nullptr;
  size_t page = 4096, open = 0;
};

void useEveryGlyph(const textatlas::FontFile& font) {
  // Enough glyphs for the fonts worth fuzzing, few enough to keep runs fast.
  const int count = font.glyphCount() < 500 ? font.glyphCount() : 500;
  std::vector<unsigned char> bitmap;
  const float small = font.scaleForPixelHeight(13), large = font.scaleForPixelHeight(41);
  for (int glyph = 0; glyph < count; ++glyph) {
    font.advance(glyph, small);
    font.kernAdvance(glyph, (glyph * 7 + 3) % count, small);
    font.kernAdvance(glyph, count - 1 - glyph, large);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    font.bitmapBox(glyph, large, x0, y0, x1, y1);
    font.bitmapBox(glyph, small, x0, y0, x1, y1);
    // Outlines are read for every glyph; rasterising a spread of them keeps
    // runs fast (the laid-out text below rasterises its own).
    const int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
    if (glyph % 8 != 0 || w <= 0 || h <= 0 || w > 512 || h > 512) continue;
    bitmap.assign(size_t(w * h), 0);
    font.render(bitmap.data(), int(w), int(h), int(w), small, glyph);
  }
  for (int codepoint : {0, 32, int('A'), int('T'), int('o'), 0xE9, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF, -1}) {
    font.glyphIndex(codepoint);
  }
}

void grow(void* user, int error, int) {
  auto* atlas = static_cast<TextAtlas*>(user);
  if (error != TextAtlas::ATLAS_FULL) return;
  int w = 0, h = 0;
  atlas->getAtlasSize(&w, &h);
  atlas->expandAtlas(w < h ? 2 * w : w, w < h ? h : 2 * h);
}

void layOutText(const uint8_t* data, size_t size) {
  TextAtlas* atlas = TextAtlas::create(64, 64, TextAtlas::ZERO_TOP_LEFT, TextAtlasCallbacks{});
  if (atlas == nullptr) std::abort();
  atlas->setErrorCallback(grow, atlas);
  const int font = atlas->addFontMem("sans", std::vector<unsigned char>(data, data + size));
  if (font >= 0) {
    atlas->setFont(font);
    const std::string texts[] = {"To TA AV Wa LT Yo", "Tarvo FX 0.85 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", ""};
    for (float size : {6.0f, 20.0f, 61.0f}) {
      atlas->setSize(size);
      for (const std::string& text : texts) {
        float bounds[4];
        atlas->textBounds(0, 0, text, bounds);
        atlas->drawText(3, 17, text);
      }
    }
  }
  delete atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GuardedArena arena;
  const unsigned char* guarded = arena.place(data, size);
  if (guarded == nullptr) return 0;
  std::string why;
  auto font = textatlas::FontFile::fromMemory(guarded, size, why);
  if (font) useEveryGlyph(*font);
  layOutText(data, size);
  return 0;
}
