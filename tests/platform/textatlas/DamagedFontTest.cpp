// Fonts with one structure damaged by hand, each of a kind that once got past
// the font check and made the rasteriser abort on an assertion, read outside
// its memory or run for minutes. Every font sits flush against guard pages
// while it is read, outlined, kerned and rasterised.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FontSurgery.h"
#include "GuardedBytes.h"
#include "platform/textatlas/FontFile.h"

using namespace fontsurgery;

namespace {

// The charstring of a code point's glyph, for damage in place.
struct Charstring {
  size_t start = 0, size = 0;  // in the file
};
Charstring charstringOf(const Bytes& font, uint32_t codepoint) {
  const size_t cff = tableOffset(font, "CFF ");
  const Bytes table(font.begin() + long(cff), font.end());
  const CffLayout layout = readCff(table);
  const uint32_t glyph = uint32_t(glyphOf(font, codepoint));
  return {cff + layout.charStrings.start(glyph), layout.charStrings.size(glyph)};
}

// Hint stems, then a hint mask as the charstring's last byte: its mask bytes
// would lie past the end.
Bytes hintMaskPastTheEnd(const Bytes& original) {
  Bytes font = original;
  const Charstring t = charstringOf(font, 'T');
  EXPECT_GE(t.size, 4u);
  size_t at = t.start;
  const size_t last = t.start + t.size - 1;
  while (last - at >= 3) {  // 0 0 hstem
    font[at++] = smallNumber(0);
    font[at++] = smallNumber(0);
    font[at++] = 0x01;
  }
  while (at < last) font[at++] = smallNumber(0);
  font[last] = 0x13;
  return font;
}

// Nine local subroutines, each calling the one below it as often as it has
// room for: the work multiplies with every level.
Bytes nestedSubroutineCalls(const Bytes& original) {
  Bytes font = original;
  const size_t cff = tableOffset(font, "CFF ");
  const CffLayout layout = readCff(Bytes(font.begin() + long(cff), font.end()));
  const CffIndex& subrs = layout.subrs;
  const int bias = subroutineBias(subrs.count);
  // The nine longest subroutines that can be named in one byte.
  std::vector<uint32_t> chosen;
  for (size_t want = 0; want < 9; ++want) {
    uint32_t best = 0;
    bool found = false;
    for (uint32_t i = 0; i < subrs.count; ++i) {
      const int number = int(i) - bias;
      if (number < -107 || number > 107) continue;
      bool used = false;
      for (uint32_t c : chosen) used = used || c == i;
      if (!used && (!found || subrs.size(i) > subrs.size(best))) best = i, found = true;
    }
    chosen.push_back(best);
  }
  for (size_t level = 0; level < chosen.size(); ++level) {
    size_t at = cff + subrs.start(chosen[level]);
    const size_t end = cff + subrs.end(chosen[level]);
    if (level > 0) {
      while (end - at >= 3) {
        font[at++] = smallNumber(int(chosen[level - 1]) - bias);
        font[at++] = 0x0A;  // callsubr
      }
    }
    font[at] = 0x0B;  // return
  }
  const Charstring o = charstringOf(font, 'o');
  EXPECT_GE(o.size, 3u);
  font[o.start] = smallNumber(int(chosen.back()) - bias);
  font[o.start + 1] = 0x0A;
  font[o.start + 2] = 0x0E;  // endchar
  return font;
}

// A line that ends 60000 units to the right: beyond what an outline point
// holds.
Bytes pointBeyondSixteenBits(const Bytes& original) {
  Bytes font = original;
  const Charstring a = charstringOf(font, 'B');
  const Bytes program = {28, 0x75, 0x30, smallNumber(0), 0x15,  // 30000 0 rmoveto
                         28, 0x75, 0x30, smallNumber(0), 0x05,  // 30000 0 rlineto
                         0x0E};
  EXPECT_GE(a.size, program.size());
  std::copy(program.begin(), program.end(), font.begin() + long(a.start));
  return font;
}

// The first pair adjustment subtable of the given format, in the file.
size_t pairSubtable(const Bytes& font, uint32_t format) {
  const size_t gpos = tableOffset(font, "GPOS");
  const size_t list = gpos + u16(font, gpos + 8);
  for (uint32_t i = 0; i < u16(font, list); ++i) {
    const size_t lookup = list + u16(font, list + 2 + 2 * i);
    if (u16(font, lookup) != 2) continue;
    for (uint32_t s = 0; s < u16(font, lookup + 4); ++s) {
      const size_t sub = lookup + u16(font, lookup + 6 + 2 * s);
      if (u16(font, sub) == format) return sub;
    }
  }
  ADD_FAILURE() << "no pair adjustment of format " << format;
  return 0;
}

Bytes classRecordsBeyondTheTable(const Bytes& original) {
  Bytes font = original;
  const size_t sub = pairSubtable(font, 2);
  put16(font, sub + 12, 0xFFFF);
  put16(font, sub + 14, 0xFFFF);
  return font;
}

Bytes pairSetBeyondTheTable(const Bytes& original) {
  Bytes font = original;
  put16(font, pairSubtable(font, 1) + 10, 0xFFFF);
  return font;
}

Bytes coverageBeyondTheTable(const Bytes& original) {
  Bytes font = original;
  const size_t sub = pairSubtable(font, 1);
  put16(font, sub + u16(font, sub + 2) + 2, 0xFFFF);
  return font;
}

// A kerning table that claims far more pairs than it holds.
Bytes kerningPairsBeyondTheTable(const Bytes& original) {
  Font font = Font::split(original);
  Bytes kern = {0, 0, 0, 1,              // version 0, one subtable
                0, 0, 0, 20, 0, 1,       // subtable version, length, horizontal format 0
                0xFF, 0xFF, 0, 6, 0, 0, 0, 0,  // pair count, search header
                0, 1, 0, 2, 0xFF, 0x9C};  // one pair
  font.tables.push_back({"kern", kern});
  return font.join();
}

// A kerning pair whose first glyph is 32768 or more: the rasteriser's search
// reads the pair as a signed 32-bit number and shifts it out of range.
Bytes kerningPairWithAHighFirstGlyph(const Bytes& original) {
  Font font = Font::split(original);
  Bytes kern = {0, 0, 0, 1,             // version 0, one subtable
                0, 0, 0, 26, 0, 1,      // subtable version, length, horizontal format 0
                0, 2, 0, 12, 0, 1, 0, 0,  // two pairs, search header
                0, 0, 0, 0, 0xFE, 0xD4,     // T then o, -300
                0x80, 0x01, 0, 0, 0xFF, 0x9C};  // glyph 32769 then o, -100
  put16(kern, 18, uint32_t(glyphOf(original, 'T')));
  put16(kern, 20, uint32_t(glyphOf(original, 'o')));
  put16(kern, 26, uint32_t(glyphOf(original, 'o')));
  font.tables.push_back({"kern", kern});
  return font.join();
}

// The last contour is one point off the curve: the outline reader looks for
// its start at the point after it, past its array.
Bytes contourStartingOffTheCurveAtTheLastPoint(const Bytes& original) {
  Font font = Font::split(original);
  const Bytes outline = {
      0, 2, 0, 0, 0, 0, 0, 100, 0, 100,  // two contours, box
      0, 2, 0, 3,                        // contour ends
      0, 0,                              // no instructions
      1, 1, 1, 0,                        // flags: three on the curve, one off
      0, 0, 0, 100, 0xFF, 0xCE, 0, 0,    // x steps
      0, 0, 0, 0, 0, 100, 0xFF, 0xCE,    // y steps
  };
  replaceGlyph(font, glyphOf(original, 'A'), outline);
  return font.join();
}

Bytes upsideDownLineHeight(const Bytes& original) {
  Bytes font = original;
  const size_t hhea = tableOffset(font, "hhea");
  put16(font, hhea + 4, uint32_t(-10) & 0xFFFF);
  put16(font, hhea + 6, 10);
  return font;
}

struct Case {
  const char* name;
  const char* path;
  std::function<Bytes(const Bytes&)> damage;
  // 0: the font is refused; else it loads and this glyph draws nothing.
  uint32_t emptyGlyph;
  // A glyph the damage leaves alone (0: the damage may reach any glyph).
  uint32_t untouchedGlyph = 'H';
};

const Case kCases[] = {
    {"hint mask past the end of a charstring", kOpenType, hintMaskPastTheEnd, 'T'},
    {"subroutine calls nested nine deep", kOpenType, nestedSubroutineCalls, 'o', 0},
    {"outline point beyond 16 bits", kOpenType, pointBeyondSixteenBits, 'B'},
    {"pair class records beyond the table", kOpenType, classRecordsBeyondTheTable, 0},
    {"pair set beyond the table", kOpenType, pairSetBeyondTheTable, 0},
    {"pair coverage beyond the table", kOpenType, coverageBeyondTheTable, 0},
    {"kerning pairs beyond the table", kTrueType, kerningPairsBeyondTheTable, 0},
    {"kerning pair with a first glyph above 32767", kTrueType, kerningPairWithAHighFirstGlyph, 0},
    {"contour starting off the curve at the last point", kTrueType,
     contourStartingOffTheCurveAtTheLastPoint, 0},
    {"upside-down line height", kTrueType, upsideDownLineHeight, 0},
};

// Everything the text atlas asks of a font, for every glyph.
void useEveryGlyph(const textatlas::FontFile& font) {
  std::vector<unsigned char> bitmap;
  for (float pixels : {12.0f, 50.0f}) {
    const float scale = font.scaleForPixelHeight(pixels);
    for (int g = 0; g < font.glyphCount(); ++g) {
      font.advance(g, scale);
      font.kernAdvance(g, (g * 7 + 3) % font.glyphCount(), scale);
      font.kernAdvance((g * 5 + 1) % font.glyphCount(), g, scale);
      int x0, y0, x1, y1;
      font.bitmapBox(g, scale, x0, y0, x1, y1);
      if (x1 <= x0 || y1 <= y0) continue;
      ASSERT_LE(x1 - x0, 4096);
      ASSERT_LE(y1 - y0, 4096);
      bitmap.assign(size_t(x1 - x0) * size_t(y1 - y0), 0);
      font.render(bitmap.data(), x1 - x0, y1 - y0, x1 - x0, scale, g);
    }
  }
}

bool emptyBox(const textatlas::FontFile& font, uint32_t codepoint) {
  int x0, y0, x1, y1;
  font.bitmapBox(font.glyphIndex(int(codepoint)), font.scaleForPixelHeight(50), x0, y0, x1, y1);
  return x0 == x1 && y0 == y1;
}

}  // namespace

TEST(DamagedFont, RefusedOrDrawnWithoutTheBadGlyph) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes original = readFile(c.path);
    ASSERT_FALSE(original.empty()) << c.path;
    const Bytes damaged = c.damage(original);
    ASSERT_NE(damaged, original);
    for (bool guardAfter : {true, false}) {
      GuardedBytes guarded(damaged, guardAfter);
      std::string why;
      auto font = textatlas::FontFile::fromMemory(guarded.data, guarded.size, why);
      if (c.emptyGlyph == 0) {
        EXPECT_EQ(font, nullptr);
        EXPECT_FALSE(why.empty());
        continue;
      }
      ASSERT_NE(font, nullptr) << why;
      EXPECT_TRUE(emptyBox(*font, c.emptyGlyph));
      EXPECT_FALSE(font->glyphIsSafe(font->glyphIndex(int(c.emptyGlyph))));
      if (c.untouchedGlyph != 0) {
        EXPECT_FALSE(emptyBox(*font, c.untouchedGlyph));
        EXPECT_TRUE(font->glyphIsSafe(font->glyphIndex(int(c.untouchedGlyph))));
      }
      useEveryGlyph(*font);
    }
  }
}

TEST(DamagedFont, TheUndamagedFontsDrawEveryGlyph) {
  for (const char* path : {kTrueType, kOpenType}) {
    SCOPED_TRACE(path);
    const Bytes bytes = readFile(path);
    GuardedBytes guarded(bytes, true);
    std::string why;
    auto font = textatlas::FontFile::fromMemory(guarded.data, guarded.size, why);
    ASSERT_NE(font, nullptr) << why;
    for (int g = 0; g < font->glyphCount(); ++g) EXPECT_TRUE(font->glyphIsSafe(g)) << g;
    for (uint32_t c : {'T', 'o', 'A', 'H'}) EXPECT_FALSE(emptyBox(*font, c)) << char(c);
    useEveryGlyph(*font);
  }
}
