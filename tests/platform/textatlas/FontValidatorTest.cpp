/*
 * The tests hand the validator and loader the shipped fonts, truncated copies and randomly
 * corrupted copies. They check that refusals come with a reason and that whatever loads can be
 * rendered without reading past its bytes. loadAndRender loads each buffer between guard regions
 * twice, once on each side. The owning form must then load exactly when either guarded load did.
 */
#include "platform/textatlas/FontValidator.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "platform/textatlas/FontFile.h"

#include "FontSurgery.h"
#include "GuardedBytes.h"

using fontsurgery::kOpenType;
using fontsurgery::kTrueType;

namespace {

// Results are discarded; the calls exist so that an accepted font has its cmap, metrics, outlines
// and kerning read by the rasteriser.
void renderSome(const textatlas::FontFile& font) {
  const float scale = font.scaleForPixelHeight(16);
  std::vector<unsigned char> bitmap(64 * 64);
  // Code points past ASCII (0xE9, 0x20AC, 0xFFFD) reach further into the Unicode map than the
  // letters alone would.
  for (int cp : {int('A'), int('g'), int('@'), int('0'), 0xE9, 0x20AC, 0xFFFD}) {
    const int glyph = font.glyphIndex(cp);
    int x0, y0, x1, y1;
    font.bitmapBox(glyph, scale, x0, y0, x1, y1);
    font.advance(glyph, scale);
    font.render(bitmap.data(), 64, 64, 64, scale, glyph);
    for (int other : {int('o'), int('A'), int('V'), 0xE9}) font.kernAdvance(glyph, font.glyphIndex(other), scale);
  }
}

// Loads the bytes between guards on either side and, when they load,
// rasterises a spread of glyphs.
bool loadAndRender(const std::vector<unsigned char>& bytes) {
  bool loaded = false;
  // With true the last byte touches the guard after it; with false the first byte follows the
  // guard before it. An overrun in either direction therefore faults.
  for (bool guardAfter : {true, false}) {
    GuardedBytes guarded(bytes, guardAfter);
    std::string why;
    auto font = textatlas::FontFile::fromMemory(guarded.data, guarded.size, why);
    if (!font) {
      // A refusal must always explain itself.
      EXPECT_FALSE(why.empty());
      continue;
    }
    loaded = true;
    renderSome(*font);
  }
  // The owning form over a heap copy of exactly the font's size.
  std::string why;
  auto font = textatlas::FontFile::fromBytes(bytes, why);
  // The heap copy has no guard, so this only checks that both forms agree on the verdict.
  EXPECT_EQ(font != nullptr, loaded);
  if (font) renderSome(*font);
  return loaded;
}


}  // namespace

TEST(FontValidator, AcceptsTheShippedFonts) {
  for (const char* path : {kTrueType, kOpenType}) {
    const auto bytes = fontsurgery::readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    std::string why;
    EXPECT_TRUE(textatlas::validateFont(bytes.data(), bytes.size(), why)) << path << ": " << why;
    EXPECT_TRUE(loadAndRender(bytes)) << path;
  }
}

TEST(FontValidator, TruncatedFontsFailCleanly) {
  for (const char* path : {kTrueType, kOpenType}) {
    const auto bytes = fontsurgery::readFile(path);
    ASSERT_FALSE(bytes.empty());
    // Every cut through the header and table directory, then cuts spread
    // over the tables.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 300; ++n) cuts.push_back(n);
    // Each cut is shorter than the file, so no cut is a whole font; a 1000-byte font gets cuts at
    // 300, 577 and 854.
    for (size_t n = 300; n < bytes.size(); n += 277) cuts.push_back(n);
    for (size_t n : cuts) {
      const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + long(n));
      EXPECT_FALSE(loadAndRender(cut)) << path << " cut at " << n;
    }
  }
}

TEST(FontValidator, CorruptFontsNeverReadOutside) {
  // A fixed seed makes every run corrupt the same bytes, so a failure can be replayed.
  std::mt19937 random(1234);
  for (const char* path : {kTrueType, kOpenType}) {
    const auto bytes = fontsurgery::readFile(path);
    ASSERT_FALSE(bytes.empty());
    for (int round = 0; round < 200; ++round) {
      auto corrupt = bytes;
      // Half the rounds hit the header and directory, where offsets live.
      const size_t span = round % 2 == 0 ? std::min<size_t>(corrupt.size(), 300) : corrupt.size();
      const int flips = 1 + int(random() % 8);
      // Positions may repeat, so fewer than `flips` bytes can end up changed.
      for (int i = 0; i < flips; ++i) corrupt[random() % span] = uint8_t(random());
      loadAndRender(corrupt);  // loads or not: either way no read outside
    }
  }
}

TEST(FontValidator, RefusesWhatIsNotAFont) {
  std::string why;
  // Null with zero length must be refused, not dereferenced.
  EXPECT_FALSE(textatlas::validateFont(nullptr, 0, why));
  const std::vector<unsigned char> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
  EXPECT_FALSE(textatlas::validateFont(text.data(), text.size(), why));
  EXPECT_FALSE(why.empty());
}
