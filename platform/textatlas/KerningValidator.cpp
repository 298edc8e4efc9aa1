#include "platform/textatlas/KerningValidator.h"

#include <algorithm>
#include <unordered_set>

namespace textatlas {
namespace {

// Lookups and pair-adjustment subtables visited for every pair measured; real
// fonts have a handful.
constexpr uint32_t kMaxLookups = 4096;
constexpr uint32_t kMaxPairSubtables = 512;
// Coverage entries checked over all subtables; bounds the time the check
// itself takes.
constexpr uint64_t kMaxCoverageWork = uint64_t(1) << 22;

class GposCheck {
 public:
  GposCheck(const FontSpan& gpos, uint32_t numGlyphs, std::string& why)
      : gpos(gpos), numGlyphs(numGlyphs), fail{why} {}

  bool run() {
    if (!gpos.has(0, 4)) return fail("glyph positioning header outside the table");
    // Other versions are skipped whole.
    if (gpos.u16(0) != 1 || gpos.u16(2) != 0) return true;
    if (!gpos.has(0, 10)) return fail("glyph positioning header outside the table");
    const uint64_t list = gpos.u16(8);
    if (!gpos.has(list, 2)) return fail("glyph positioning lookups outside the table");
    const uint32_t lookupCount = gpos.u16(list);
    if (lookupCount > kMaxLookups) return fail("too many glyph positioning lookups");
    if (!gpos.has(list + 2, 2ull * lookupCount)) return fail("glyph positioning lookups outside the table");
    uint32_t pairSubtables = 0;
    for (uint32_t i = 0; i < lookupCount; ++i) {
      const uint64_t lookup = list + gpos.u16(list + 2 + 2ull * i);
      // Type, flag and subtable count are read for every lookup.
      if (!gpos.has(lookup, 6)) return fail("glyph positioning lookup outside the table");
      if (gpos.u16(lookup) != 2) continue;  // only pair adjustment is read
      const uint32_t subtableCount = gpos.u16(lookup + 4);
      if (!gpos.has(lookup + 6, 2ull * subtableCount)) return fail("pair adjustment lookup outside the table");
      pairSubtables += subtableCount;
      if (pairSubtables > kMaxPairSubtables) return fail("too many pair adjustment subtables");
      for (uint32_t s = 0; s < subtableCount; ++s) {
        const uint64_t subtable = lookup + gpos.u16(lookup + 6 + 2ull * s);
        if (!checked.insert(subtable).second) continue;
        if (!checkPairSubtable(subtable)) return false;
      }
    }
    return true;
  }

 private:
  // The largest coverage index a glyph below numGlyphs can give, -1 when
  // none can (or the format is one the rasteriser skips).
  bool coverage(uint64_t at, int64_t& maxIndex) {
    maxIndex = -1;
    if (!gpos.has(at, 2)) return fail("coverage outside the table");
    const uint32_t format = gpos.u16(at);
    if (format != 1 && format != 2) return true;
    if (!gpos.has(at, 4)) return fail("coverage outside the table");
    const uint32_t count = gpos.u16(at + 2);
    if (format == 1) {
      if (!gpos.has(at + 4, 2ull * count)) return fail("coverage glyphs outside the table");
      maxIndex = int64_t(count) - 1;
      return spend(count);
    }
    if (!gpos.has(at + 4, 6ull * count)) return fail("coverage ranges outside the table");
    for (uint32_t r = 0; r < count; ++r) {
      const uint64_t record = at + 4 + 6ull * r;
      const int64_t start = gpos.u16(record);
      const int64_t end = std::min<int64_t>(gpos.u16(record + 2), int64_t(numGlyphs) - 1);
      if (start > end) continue;
      maxIndex = std::max(maxIndex, int64_t(gpos.u16(record + 4)) + end - start);
    }
    return spend(count);
  }

  bool classDefinition(uint64_t at) {
    if (!gpos.has(at, 2)) return fail("class definition outside the table");
    const uint32_t format = gpos.u16(at);
    if (format == 1) {
      return (gpos.has(at, 6) && gpos.has(at + 6, 2ull * gpos.u16(at + 4))) ||
             fail("class definition outside the table");
    }
    if (format == 2) {
      return (gpos.has(at, 4) && gpos.has(at + 4, 6ull * gpos.u16(at + 2))) ||
             fail("class ranges outside the table");
    }
    return true;
  }

  bool checkPairSubtable(uint64_t at) {
    if (!gpos.has(at, 4)) return fail("pair adjustment outside the table");
    const uint32_t format = gpos.u16(at);
    int64_t maxIndex = -1;
    if (!coverage(at + gpos.u16(at + 2), maxIndex)) return false;
    if (maxIndex < 0 || (format != 1 && format != 2)) return true;
    if (!gpos.has(at, 8)) return fail("pair adjustment outside the table");
    // Only a horizontal advance on the first glyph is read.
    if (gpos.u16(at + 4) != 4 || gpos.u16(at + 6) != 0) return true;
    if (format == 1) {
      if (!gpos.has(at, 10)) return fail("pair adjustment outside the table");
      const int64_t pairSetCount = gpos.u16(at + 8);
      // The pair set offset and its count are read before the index is
      // compared with the number of pair sets.
      for (int64_t index = 0; index <= maxIndex; ++index) {
        const uint64_t offsetAt = at + 10 + 2ull * uint64_t(index);
        if (!gpos.has(offsetAt, 2)) return fail("pair set offsets outside the table");
        const uint64_t set = at + gpos.u16(offsetAt);
        if (!gpos.has(set, 2)) return fail("pair set outside the table");
        if (index < pairSetCount && !gpos.has(set + 2, 4ull * gpos.u16(set))) {
          return fail("pair values outside the table");
        }
      }
      return spend(uint64_t(maxIndex) + 1);
    }
    if (!gpos.has(at, 16)) return fail("pair adjustment outside the table");
    if (!classDefinition(at + gpos.u16(at + 8)) || !classDefinition(at + gpos.u16(at + 10))) return false;
    const uint64_t class1Count = gpos.u16(at + 12), class2Count = gpos.u16(at + 14);
    return gpos.has(at + 16, 2 * class1Count * class2Count) || fail("class records outside the table");
  }

  bool spend(uint64_t work) {
    coverageWork += work;
    return coverageWork <= kMaxCoverageWork || fail("pair adjustment too large");
  }

  const FontSpan& gpos;
  const uint32_t numGlyphs;
  FontFail fail;
  std::unordered_set<uint64_t> checked;
  uint64_t coverageWork = 0;
};

bool checkKern(const FontSpan& kern, std::string& why) {
  FontFail fail{why};
  if (!kern.has(0, 4)) return fail("kerning header outside the table");
  if (kern.u16(2) < 1) return true;  // no subtable
  if (!kern.has(0, 10)) return fail("kerning subtable outside the table");
  if (kern.u16(8) != 1) return true;  // only horizontal format 0 is read
  if (!kern.has(0, 18)) return fail("kerning subtable outside the table");
  const uint32_t pairs = kern.u16(10);
  if (!kern.has(18, 6ull * pairs)) return fail("kerning pairs outside the table");
  // The rasteriser's search reads each pair's two glyphs as one signed 32-bit
  // number: a first glyph of 32768 or more overflows it.
  for (uint32_t i = 0; i < pairs; ++i) {
    if (kern.u16(18 + 6ull * i) >= 0x8000) return fail("kerning pair with a first glyph above 32767");
  }
  return true;
}

}  // namespace

bool validateKerning(const FontSpan* kern, const FontSpan* gpos, uint32_t numGlyphs,
                     std::string& why) {
  // With a glyph positioning table the kerning table is never read.
  if (gpos != nullptr) return GposCheck(*gpos, numGlyphs, why).run();
  if (kern != nullptr) return checkKern(*kern, why);
  return true;
}

}  // namespace textatlas
