/*
 * Loads font files as bytes and provides the big-endian readers and writers, table lookup, table
 * split and rejoin, glyph replacement, CFF INDEX and DICT parsing, and cmap lookup that the damage
 * routines use to find and rewrite structures. tableOffset, readCff and glyphOf read the flat file
 * directly. Font::split copies tables out by the directory, and join rebuilds the directory with
 * fresh offsets, so edits made through Font only reach a file after join. Every byte access goes
 * through at(), so a bad offset throws instead of reading stray memory.
 */
#include "FontSurgery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fontsurgery {

// A path that cannot be opened yields an empty vector, because the stream iterator starts at its
// end.
Bytes readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads big-endian: bytes 0x12 0x34 give 0x1234.
uint32_t u16(const Bytes& b, size_t at) { return uint32_t(b.at(at)) << 8 | b.at(at + 1); }
// The int16_t cast gives negatives: 0xFFCE becomes -50.
int32_t s16(const Bytes& b, size_t at) { return int16_t(u16(b, at)); }
uint32_t u32(const Bytes& b, size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }
// Only the low 16 bits of v are written, high byte first.
void put16(Bytes& b, size_t at, uint32_t v) {
  b.at(at) = uint8_t(v >> 8);
  b.at(at + 1) = uint8_t(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}

// Directory entries follow the 12-byte header, 16 bytes each: tag, checksum, offset, length.
// Checksums are dropped.
Font Font::split(const Bytes& font) {
  Font f;
  f.version = u32(font, 0);
  const uint32_t n = u16(font, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = 12 + 16 * size_t(i);
    const size_t offset = u32(font, e + 8), length = u32(font, e + 12);
    f.tables.push_back({std::string(font.begin() + long(e), font.begin() + long(e) + 4),
                        Bytes(font.begin() + long(offset), font.begin() + long(offset + length))});
  }
  return f;
}

// Checksums and the search fields of the header stay zero. Each table is padded to start on a
// 4-byte boundary, and its offset is taken after that padding.
Bytes Font::join() const {
  Bytes out(12 + 16 * tables.size(), 0);
  put32(out, 0, version);
  put16(out, 4, uint32_t(tables.size()));
  for (size_t i = 0; i < tables.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    const size_t e = 12 + 16 * i;
    for (size_t k = 0; k < 4; ++k) out[e + k] = uint8_t(tables[i].tag[k]);
    put32(out, e + 8, uint32_t(out.size()));
    put32(out, e + 12, uint32_t(tables[i].bytes.size()));
    out.insert(out.end(), tables[i].bytes.begin(), tables[i].bytes.end());
  }
  return out;
}

// A missing tag records a test failure and returns one shared static empty vector, so anything
// written into it stays there for later calls.
Bytes& Font::table(const std::string& tag) {
  for (Table& t : tables) {
    if (t.tag == tag) return t.bytes;
  }
  ADD_FAILURE() << "no table " << tag;
  static Bytes none;
  return none;
}

bool Font::has(const std::string& tag) const {
  for (const Table& t : tables) {
    if (t.tag == tag) return true;
  }
  return false;
}

size_t tableOffset(const Bytes& font, const std::string& tag) {
  const uint32_t n = u16(font, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t e = 12 + 16 * size_t(i);
    if (std::string(font.begin() + long(e), font.begin() + long(e) + 4) == tag) return u32(font, e + 8);
  }
  ADD_FAILURE() << "no table " << tag;
  return 0;
}

// Rebuilds glyf and loca with outline in place of the given glyph, padding each glyph to 4 bytes.
// loca gets numGlyphs+1 long entries, so head's format field at offset 50 is set to 1 to match.
// glyf is copied by value because the table is reassigned at the end. A short-format loca stores
// half offsets, hence the doubling.
void replaceGlyph(Font& font, int glyph, const Bytes& outline) {
  Bytes& head = font.table("head");
  const Bytes& loca = font.table("loca");
  const Bytes glyf = font.table("glyf");
  const bool shortFormat = u16(head, 50) == 0;
  const uint32_t count = u16(font.table("maxp"), 4);
  auto location = [&](uint32_t i) -> size_t { return shortFormat ? 2 * size_t(u16(loca, 2 * i)) : u32(loca, 4 * i); };
  Bytes newGlyf, newLoca;
  for (uint32_t g = 0; g <= count; ++g) {
    newLoca.resize(newLoca.size() + 4);
    put32(newLoca, 4 * g, uint32_t(newGlyf.size()));
    if (g == count) break;
    if (int(g) == glyph) {
      newGlyf.insert(newGlyf.end(), outline.begin(), outline.end());
    } else {
      newGlyf.insert(newGlyf.end(), glyf.begin() + long(location(g)), glyf.begin() + long(location(g + 1)));
    }
    while (newGlyf.size() % 4) newGlyf.push_back(0);
  }
  put16(head, 50, 1);
  font.table("glyf") = newGlyf;
  font.table("loca") = newLoca;
}

CffIndex readCffIndex(const Bytes& cff, size_t at) {
  CffIndex index;
  index.at = at;
  index.count = u16(cff, at);
  if (index.count == 0) {
    index.starts.push_back(at + 2);
    return index;
  }
  const uint32_t offSize = cff.at(at + 2);
  // Offsets count from 1, relative to the byte before the data. Example: count 2 and offSize 1 at
  // 10 put the data at 16, so base is 15 and offset 1 gives 16.
  const size_t base = at + 3 + (index.count + 1) * size_t(offSize) - 1;
  for (uint32_t i = 0; i <= index.count; ++i) {
    uint32_t offset = 0;
    for (uint32_t k = 0; k < offSize; ++k) offset = offset << 8 | cff.at(at + 3 + i * offSize + k);
    index.starts.push_back(base + offset);
  }
  return index;
}

namespace {

// Integer operands of a DICT, by operator (reals read as 0).
std::vector<std::pair<int, std::vector<int>>> readDict(const Bytes& cff, size_t start, size_t end) {
  std::vector<std::pair<int, std::vector<int>>> out;
  std::vector<int> operands;
  for (size_t i = start; i < end;) {
    const int b0 = cff.at(i);
    if (b0 <= 21) {
      int op = b0;
      ++i;
      if (b0 == 12) op = 0x100 | cff.at(i++);
      out.push_back({op, operands});
      operands.clear();
    } else if (b0 == 28) {
      operands.push_back(s16(cff, i + 1));
      i += 3;
    } else if (b0 == 29) {
      operands.push_back(int32_t(u32(cff, i + 1)));
      i += 5;
    } else if (b0 == 30) {
      ++i;
      for (;;) {
        const int v = cff.at(i++);
        if ((v & 0xF) == 0xF || (v >> 4) == 0xF) break;
      }
      operands.push_back(0);
    } else if (b0 <= 246) {
      // Bytes 32 to 246 encode -107 to 107. Bytes 247 to 250 encode 108 to 1131, so 247 0 gives
      // 108.
      operands.push_back(b0 - 139);
      ++i;
    } else if (b0 <= 250) {
      operands.push_back((b0 - 247) * 256 + cff.at(i + 1) + 108);
      i += 2;
    } else {
      operands.push_back(-(b0 - 251) * 256 - cff.at(i + 1) - 108);
      i += 2;
    }
  }
  return out;
}

const std::vector<int>* find(const std::vector<std::pair<int, std::vector<int>>>& dict, int op) {
  for (const auto& entry : dict) {
    if (entry.first == op) return &entry.second;
  }
  return nullptr;
}

}  // namespace

// Header byte 2 is the header size, and the Name, Top DICT, String and Global Subr INDEXes follow
// it in order. Top DICT operator 17 gives the CharStrings offset and 18 gives the Private size and
// offset. Private operator 19 gives Subrs relative to Private.
CffLayout readCff(const Bytes& cff) {
  CffLayout layout;
  const CffIndex names = readCffIndex(cff, cff.at(2));
  const CffIndex top = readCffIndex(cff, names.end(names.count - 1));
  const CffIndex strings = readCffIndex(cff, top.end(top.count - 1));
  layout.globalSubrs = readCffIndex(cff, strings.count ? strings.end(strings.count - 1) : strings.starts[0]);
  const auto dict = readDict(cff, top.start(0), top.end(0));
  layout.charStrings = readCffIndex(cff, size_t(find(dict, 17)->at(0)));
  const std::vector<int>& priv = *find(dict, 18);
  const auto privateDict = readDict(cff, size_t(priv[1]), size_t(priv[1] + priv[0]));
  layout.subrs = readCffIndex(cff, size_t(priv[1] + find(privateDict, 19)->at(0)));
  return layout;
}

// Subroutine numbers in charstrings are stored minus this bias, so with under 1240 subroutines
// index 0 is called as -107.
int subroutineBias(uint32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

// Encodes -107 to 107 as one byte; 0 becomes 139.
unsigned char smallNumber(int v) { return uint8_t(v + 139); }

// Only format 4 cmap subtables are searched. After the segment count come the endCode, pad,
// startCode, idDelta and idRangeOffset arrays. idRangeOffset counts from its own position. Deltas
// wrap modulo 65536, and an unmapped code point gives glyph 0.
int glyphOf(const Bytes& font, uint32_t codepoint) {
  const size_t cmap = tableOffset(font, "cmap");
  const uint32_t count = u16(font, cmap + 2);
  for (uint32_t r = 0; r < count; ++r) {
    const size_t record = cmap + 4 + 8 * size_t(r);
    const size_t sub = cmap + u32(font, record + 4);
    if (u16(font, sub) != 4) continue;
    const uint32_t segments = u16(font, sub + 6) / 2;
    for (uint32_t s = 0; s < segments; ++s) {
      const uint32_t end = u16(font, sub + 14 + 2 * s);
      const uint32_t start = u16(font, sub + 16 + 2 * segments + 2 * s);
      if (codepoint < start || codepoint > end) continue;
      const int32_t delta = s16(font, sub + 16 + 4 * segments + 2 * s);
      const size_t rangeAt = sub + 16 + 6 * segments + 2 * s;
      const uint32_t rangeOffset = u16(font, rangeAt);
      if (rangeOffset == 0) return int((codepoint + uint32_t(delta)) & 0xFFFF);
      const uint32_t g = u16(font, rangeAt + rangeOffset + 2 * (codepoint - start));
      return g == 0 ? 0 : int((g + uint32_t(delta)) & 0xFFFF);
    }
  }
  return 0;
}

}  // namespace fontsurgery
