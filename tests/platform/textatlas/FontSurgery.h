#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Test helpers that take real fonts apart and put them back together, so a
// test can damage one structure of a font and nothing else.
namespace fontsurgery {

using Bytes = std::vector<unsigned char>;

// Installed fonts the tests read: TrueType outlines and CFF outlines.
inline constexpr const char* kTrueType = "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf";
inline constexpr const char* kOpenType = "/usr/share/fonts/opentype/dosis/Dosis-Medium.otf";

Bytes readFile(const char* path);

uint32_t u16(const Bytes& b, size_t at);
int32_t s16(const Bytes& b, size_t at);
uint32_t u32(const Bytes& b, size_t at);
void put16(Bytes& b, size_t at, uint32_t v);
void put32(Bytes& b, size_t at, uint32_t v);

struct Table {
  std::string tag;
  Bytes bytes;
};

// The tables in directory order, and the font written back from them (same
// order, each table 4-byte aligned, checksums left 0).
struct Font {
  uint32_t version = 0;
  std::vector<Table> tables;

  static Font split(const Bytes& font);
  Bytes join() const;
  Bytes& table(const std::string& tag);  // the test fails when it is missing
  bool has(const std::string& tag) const;
};

// Where a table starts in the file, for damage made in place.
size_t tableOffset(const Bytes& font, const std::string& tag);

// TrueType outlines: the glyph's bytes replaced, locations rewritten in the
// long format.
void replaceGlyph(Font& font, int glyph, const Bytes& outline);

// One CFF INDEX: entry i spans [start(i), end(i)) of the CFF table.
struct CffIndex {
  size_t at = 0;
  uint32_t count = 0;
  std::vector<size_t> starts;  // count + 1 absolute positions
  size_t start(uint32_t i) const { return starts[i]; }
  size_t end(uint32_t i) const { return starts[i + 1]; }
  size_t size(uint32_t i) const { return end(i) - start(i); }
};
CffIndex readCffIndex(const Bytes& cff, size_t at);

// The indexes of a CFF table that outlines are read from.
struct CffLayout {
  CffIndex charStrings, subrs, globalSubrs;
};
CffLayout readCff(const Bytes& cff);

// The bias a charstring adds to a subroutine number for an index of `count`.
int subroutineBias(uint32_t count);
// A charstring operand of -107..107 in one byte.
unsigned char smallNumber(int v);

// Glyph id of a code point through the font's (format 4) Unicode map.
int glyphOf(const Bytes& font, uint32_t codepoint);

}  // namespace fontsurgery
