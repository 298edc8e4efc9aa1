#pragma once

// What a font says about spacing, read straight from its tables for tests to
// compare the text renderer with: advances (hmtx), the pixel scale (hhea) and
// pair kerning (the glyph positioning table's pair adjustments with an
// x-advance on the first glyph, else a format 0 kerning table). Written
// without the rasteriser and with plain linear scans. Header-only so that
// both the text atlas and the font tests can use it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kerningreference {

using Bytes = std::vector<unsigned char>;

inline uint32_t u16(const Bytes& b, size_t at) { return uint32_t(b.at(at)) << 8 | b.at(at + 1); }
inline int32_t s16(const Bytes& b, size_t at) { return int16_t(u16(b, at)); }
inline uint32_t u32(const Bytes& b, size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }

// Offset of a table, 0 when there is none.
inline size_t table(const Bytes& font, const std::string& tag) {
  for (uint32_t i = 0; i < u16(font, 4); ++i) {
    const size_t e = 12 + 16 * size_t(i);
    if (std::string(font.begin() + long(e), font.begin() + long(e) + 4) == tag) return u32(font, e + 8);
  }
  return 0;
}

// The glyph of a code point through a Windows Unicode format 4 map.
inline int glyph(const Bytes& font, uint32_t codepoint) {
  const size_t cmap = table(font, "cmap");
  for (uint32_t r = 0; r < u16(font, cmap + 2); ++r) {
    const size_t sub = cmap + u32(font, cmap + 4 + 8 * size_t(r) + 4);
    if (u16(font, sub) != 4) continue;
    const uint32_t segments = u16(font, sub + 6) / 2;
    for (uint32_t s = 0; s < segments; ++s) {
      const uint32_t start = u16(font, sub + 16 + 2 * segments + 2 * s);
      if (codepoint < start || codepoint > u16(font, sub + 14 + 2 * s)) continue;
      const uint32_t delta = u16(font, sub + 16 + 4 * segments + 2 * s);
      const size_t rangeAt = sub + 16 + 6 * segments + 2 * s;
      if (u16(font, rangeAt) == 0) return int((codepoint + delta) & 0xFFFF);
      const uint32_t g = u16(font, rangeAt + u16(font, rangeAt) + 2 * (codepoint - start));
      return g == 0 ? 0 : int((g + delta) & 0xFFFF);
    }
  }
  return 0;
}

inline int advanceUnits(const Bytes& font, int g) {
  const uint32_t longMetrics = u16(font, table(font, "hhea") + 34);
  const uint32_t i = uint32_t(g) < longMetrics ? uint32_t(g) : longMetrics - 1;
  return int(u16(font, table(font, "hmtx") + 4 * size_t(i)));
}

// Pixels per font unit for a line of `pixels` from ascender to descender.
inline float scaleForPixelHeight(const Bytes& font, float pixels) {
  const size_t hhea = table(font, "hhea");
  return pixels / float(s16(font, hhea + 4) - s16(font, hhea + 6));
}

// Coverage index of a glyph, -1 when the coverage does not hold it.
inline int64_t coverageIndex(const Bytes& font, size_t at, int g) {
  const uint32_t count = u16(font, at + 2);
  for (uint32_t i = 0; i < count; ++i) {
    if (u16(font, at) == 1 && int(u16(font, at + 4 + 2 * i)) == g) return i;
    if (u16(font, at) == 2) {
      const size_t range = at + 4 + 6 * size_t(i);
      const int start = int(u16(font, range)), end = int(u16(font, range + 2));
      if (g >= start && g <= end) return int64_t(u16(font, range + 4)) + g - start;
    }
  }
  return -1;
}

inline uint32_t classOf(const Bytes& font, size_t at, int g) {
  if (u16(font, at) == 1) {
    const int first = int(u16(font, at + 2)), count = int(u16(font, at + 4));
    return g >= first && g < first + count ? u16(font, at + 6 + 2 * size_t(g - first)) : 0;
  }
  for (uint32_t i = 0; i < u16(font, at + 2); ++i) {
    const size_t range = at + 4 + 6 * size_t(i);
    if (g >= int(u16(font, range)) && g <= int(u16(font, range + 2))) return u16(font, range + 4);
  }
  return 0;
}

// Kerning of a glyph pair in font units.
inline int kernUnits(const Bytes& font, int left, int right) {
  if (const size_t gpos = table(font, "GPOS")) {
    const size_t list = gpos + u16(font, gpos + 8);
    for (uint32_t l = 0; l < u16(font, list); ++l) {
      const size_t lookup = list + u16(font, list + 2 + 2 * size_t(l));
      if (u16(font, lookup) != 2) continue;
      for (uint32_t s = 0; s < u16(font, lookup + 4); ++s) {
        const size_t sub = lookup + u16(font, lookup + 6 + 2 * size_t(s));
        const int64_t index = coverageIndex(font, sub + u16(font, sub + 2), left);
        if (index < 0 || u16(font, sub + 4) != 4 || u16(font, sub + 6) != 0) continue;
        if (u16(font, sub) == 1) {
          const size_t set = sub + u16(font, sub + 10 + 2 * size_t(index));
          for (uint32_t p = 0; p < u16(font, set); ++p) {
            if (int(u16(font, set + 2 + 4 * size_t(p))) == right) return s16(font, set + 4 + 4 * size_t(p));
          }
        } else if (u16(font, sub) == 2) {
          const uint32_t c1 = classOf(font, sub + u16(font, sub + 8), left);
          const uint32_t c2 = classOf(font, sub + u16(font, sub + 10), right);
          return s16(font, sub + 16 + 2 * (size_t(c1) * u16(font, sub + 14) + c2));
        }
      }
    }
    return 0;
  }
  if (const size_t kern = table(font, "kern")) {
    for (uint32_t p = 0; p < u16(font, kern + 10); ++p) {
      const size_t pair = kern + 18 + 6 * size_t(p);
      if (int(u16(font, pair)) == left && int(u16(font, pair + 2)) == right) return s16(font, pair + 4);
    }
  }
  return 0;
}

}  // namespace kerningreference
