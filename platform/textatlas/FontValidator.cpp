/*
 * Checks a whole TrueType or OpenType font before the rasteriser reads it, so that every offset
 * and count it follows stays inside the bytes and every structure it recurses through is bounded.
 * Validator keeps the file and the required tables that run looks up. run checks, in order, the
 * table directory, the required tables, the Unicode character map subtables and kerning through
 * validateKerning, then either the glyf outlines with their locations or the CFF table. checkGlyph
 * fills points and components, which checkComposites then walks for loops and size. Each failure
 * records its reason through fail and returns false.
 */
#include "platform/textatlas/FontValidator.h"

#include <cstdint>
#include <vector>

#include "platform/textatlas/FontSpan.h"
#include "platform/textatlas/KerningValidator.h"

namespace textatlas {
namespace {

using Span = FontSpan;

// The rasteriser sees at most this much: it keeps offsets in ints and its
// CFF reader asserts below 1 GiB.
constexpr uint64_t kMaxFontBytes = uint64_t(1) << 29;

class Validator {
 public:
  Validator(const unsigned char* data, size_t size, std::string& why) : file{data, size}, fail{why} {}

  bool run() {
    // Refused before any read, so later offset sums stay far inside int range.
    if (file.size > kMaxFontBytes) return fail("too large for a font");
    if (!file.has(0, 12)) return fail("too short for a font header");
    const uint32_t version = file.u32(0);
    // The accepted versions are 1.0, the 'true' tag and 'OTTO'.
    if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */) {
      return fail("not a TrueType or OpenType font");
    }
    const uint32_t numTables = file.u16(4);
    // The directory is a 12-byte header and then 16-byte entries: tag, checksum, offset, length.
    if (!file.has(12, 16ull * numTables)) return fail("table directory outside the file");
    for (uint32_t i = 0; i < numTables; ++i) {
      const uint64_t entry = 12 + 16ull * i;
      // Every entry is checked, not only the ones used, so table() can hand out any entry without
      // checking it again.
      if (!file.has(file.u32(entry + 8), file.u32(entry + 12))) return fail("table outside the file");
    }
    if (!table("cmap", cmap) || !table("head", head) || !table("hhea", hhea) ||
        !table("hmtx", hmtx) || !table("maxp", maxp)) {
      return fail("a required table is missing");
    }
    // Each minimum reaches the last field read from that table: the location format at 50 in head,
    // the metric count at 34 in hhea, the glyph count at 4 in maxp.
    if (head.size < 54 || hhea.size < 36 || maxp.size < 6) return fail("table too short");
    numGlyphs = maxp.u16(4);
    if (numGlyphs == 0) return fail("no glyphs");
    // Glyphs are scaled by the line height; a zero or negative one mirrors or
    // blows them up.
    if (hhea.s16(4) - hhea.s16(6) <= 0) return fail("no line height");
    const uint32_t numLong = hhea.u16(34);
    if (numLong == 0) return fail("no horizontal metrics");
    // Long metrics take 4 bytes each and the remaining glyphs take a 2-byte bearing each: 3 long
    // metrics for 5 glyphs need 12 + 4 = 16 bytes.
    const uint64_t hmtxNeeded = 4ull * numLong + (numGlyphs > numLong ? 2ull * (numGlyphs - numLong) : 0);
    if (hmtx.size < hmtxNeeded) return fail("horizontal metrics too short");
    if (!checkCmap()) return false;

    Span kern, gpos;
    const bool hasKern = table("kern", kern), hasGpos = table("GPOS", gpos);
    // Null tells the kerning check that the table is absent.
    if (!validateKerning(hasKern ? &kern : nullptr, hasGpos ? &gpos : nullptr, numGlyphs, fail.why)) {
      return false;
    }

    Span glyf, loca, cff;
    // When both outline kinds exist, only glyf is checked, because that branch returns.
    if (table("glyf", glyf)) {
      if (!table("loca", loca)) return fail("glyph outlines without locations");
      return checkGlyf(glyf, loca);
    }
    if (table("CFF ", cff)) return checkCff(cff);
    return fail("no glyph outlines");
  }

 private:
  // The first entry of that tag, as the rasteriser finds it; like the
  // rasteriser, an entry at offset 0 counts as no table.
  bool table(const char* tag, Span& out) const {
    // Packs the tag big-endian, so 'cmap' compares directly with the directory's 32-bit tag.
    const uint32_t want = uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 |
                          uint32_t(uint8_t(tag[2])) << 8 | uint8_t(tag[3]);
    const uint32_t numTables = file.u16(4);
    for (uint32_t i = 0; i < numTables; ++i) {
      const uint64_t entry = 12 + 16ull * i;
      if (file.u32(entry) == want) {
        // An entry at offset 0 counts as absent.
        if (file.u32(entry + 8) == 0) return false;
        out.p = file.p + file.u32(entry + 8);
        out.size = file.u32(entry + 12);
        return true;
      }
    }
    return false;
  }

  bool checkCmap() {
    if (!cmap.has(0, 4)) return fail("character map too short");
    const uint32_t count = cmap.u16(2);
    // Encoding records are 8 bytes each: platform, encoding and subtable offset.
    if (!cmap.has(4, 8ull * count)) return fail("character map records outside the table");
    bool found = false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t record = 4 + 8ull * i;
      const uint32_t platform = cmap.u16(record);
      const uint32_t encoding = cmap.u16(record + 2);
      // The subtables the rasteriser picks: Windows Unicode BMP or full, or
      // any Unicode platform one.
      if (!((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)) continue;
      found = true;
      // Every matching subtable is checked; any one that fails rejects the font.
      if (!checkCmapSubtable(cmap.u32(record + 4))) return false;
    }
    // True when at least one subtable was checked, otherwise the failure's false.
    return found || fail("no Unicode character map");
  }

  bool checkCmapSubtable(uint64_t offset) {
    if (!cmap.has(offset, 4)) return fail("character map subtable outside the table");
    const uint32_t format = cmap.u16(offset);
    // The subtable's size comes from its own length field and is checked against the cmap table
    // below.
    Span sub{cmap.p + offset, 0};
    if (format == 0 || format == 4 || format == 6) {
      // Formats 0, 4 and 6 keep a 16-bit length at offset 2; formats 12 and 13 keep a 32-bit one
      // at offset 4.
      sub.size = cmap.u16(offset + 2);
    } else if (format == 12 || format == 13) {
      if (!cmap.has(offset, 8)) return fail("character map subtable outside the table");
      sub.size = cmap.u32(offset + 4);
    } else {
      return fail("unsupported character map format");
    }
    if (!cmap.has(offset, sub.size)) return fail("character map subtable outside the table");

    // Format 0 passes once its 6-byte header fits.
    if (format == 0) return sub.size >= 6 || fail("character map subtable too short");
    if (format == 6) {
      // Format 6: a 10-byte header with the entry count at 8, then that many 16-bit glyph ids.
      return (sub.has(0, 10) && sub.has(10, 2ull * sub.u16(8))) || fail("character map too short");
    }
    if (format == 12 || format == 13) {
      // Formats 12 and 13: a 16-byte header with the group count at 12, then that many 12-byte
      // groups.
      return (sub.has(0, 16) && sub.has(16, 12ull * sub.u32(12))) ||
             fail("character map groups outside the table");
    }
    // Format 4: segment arrays, the binary-search header and every glyph id
    // an idRangeOffset can point at.
    if (!sub.has(0, 14)) return fail("character map subtable too short");
    // segCountX2 is stored doubled; the four segment arrays and the 2-byte pad take 8 bytes per
    // segment plus 2.
    const uint32_t segCount = sub.u16(6) >> 1;
    if (segCount == 0 || !sub.has(14, 8ull * segCount + 2)) return fail("character map segments");
    // searchRange and rangeShift are stored in bytes too and are halved into segments.
    uint32_t searchRange = sub.u16(8) >> 1;
    uint32_t entrySelector = sub.u16(10);
    const uint32_t rangeShift = sub.u16(12) >> 1;
    // Caps the walk below at 16 halvings.
    if (entrySelector > 16) return fail("character map search header");
    // Worst case of the search walk: every step taken forwards.
    int64_t position = -1;
    // The walk starts one before the first segment; an opening jump of rangeShift must stay inside
    // the segments.
    if (rangeShift >= segCount) return fail("character map search header");
    position += rangeShift;
    while (entrySelector--) {
      searchRange >>= 1;
      position += searchRange;
      // Every forward step must land on a segment: with 4 segments, rangeShift 0, searchRange
      // stored as 8 and entrySelector 2, the position goes -1, then 1, then 2.
      if (position >= int64_t(segCount)) return fail("character map search header");
    }
    // The entry after the final position must be a segment as well.
    if (position + 1 >= int64_t(segCount)) return fail("character map search header");
    for (uint32_t item = 0; item < segCount; ++item) {
      const uint32_t end = sub.u16(14 + 2ull * item);
      // Start codes follow the end codes after the 2-byte reserved pad.
      const uint32_t start = sub.u16(14 + 2ull * segCount + 2 + 2ull * item);
      // idRangeOffset counts from its own slot, so the glyph ids it points at begin at that slot
      // plus its value.
      const uint64_t rangeOffsetAt = 14 + 6ull * segCount + 2 + 2ull * item;
      const uint32_t rangeOffset = sub.u16(rangeOffsetAt);
      // A zero offset takes no glyph array, and a reversed segment maps nothing.
      if (rangeOffset == 0 || start > end) continue;
      // One 16-bit glyph id per code point from start to end: a segment from 0x41 to 0x43 needs 6
      // bytes.
      if (!sub.has(rangeOffsetAt + rangeOffset, 2ull * (end - start) + 2)) {
        return fail("character map glyph ids outside the table");
      }
    }
    return true;
  }

  bool checkGlyf(const Span& glyf, const Span& loca) {
    const uint32_t format = head.u16(50);
    // 0 means short offsets and 1 long offsets.
    if (format > 1) return fail("unknown glyph location format");
    const uint32_t entry = format == 0 ? 2 : 4;
    // numGlyphs + 1 entries, because each glyph ends where the next one starts.
    if (!loca.has(0, uint64_t(entry) * (numGlyphs + 1ull))) return fail("glyph locations too short");
    auto location = [&](uint32_t i) -> uint64_t {
      // Short offsets are stored halved.
      return format == 0 ? 2ull * loca.u16(2ull * i) : loca.u32(4ull * i);
    };
    points.assign(numGlyphs, 0);
    components.assign(numGlyphs, {});
    for (uint32_t g = 0; g < numGlyphs; ++g) {
      const uint64_t start = location(g), end = location(g + 1);
      // Locations must not go backwards, and each end must stay inside glyf.
      if (end < start || end > glyf.size) return fail("glyph outside the outline table");
      // Equal locations mean an empty glyph with no header to read.
      if (start == end) continue;
      if (!checkGlyph(Span{glyf.p + start, end - start}, g)) return false;
    }
    return checkComposites();
  }

  bool checkGlyph(const Span& s, uint32_t g) {
    if (!s.has(0, 10)) return fail("glyph header too short");
    // Positive means a simple glyph, zero an empty one, negative a composite.
    const int32_t contours = s.s16(0);
    if (contours > 0) {
      const uint64_t endsAt = 10;
      // The contour end-point array plus the 2-byte instruction length.
      if (!s.has(endsAt, 2ull * contours + 2)) return fail("glyph contours outside the glyph");
      uint32_t previous = 0;
      for (int32_t c = 0; c < contours; ++c) {
        const uint32_t endPoint = s.u16(endsAt + 2ull * c);
        // End points must not decrease, so the last one gives the point count.
        if (c > 0 && endPoint < previous) return fail("glyph contours out of order");
        previous = endPoint;
      }
      // End points are 0-based, so the count is the last one plus 1.
      const uint64_t count = previous + 1ull;
      const uint64_t instructions = s.u16(endsAt + 2ull * contours);
      // Flags begin after the instructions; a length that pushes them outside is caught on the
      // first flag read.
      uint64_t at = endsAt + 2ull * contours + 2 + instructions;
      uint64_t xBytes = 0, yBytes = 0;
      flags.resize(count);
      for (uint64_t i = 0; i < count;) {
        if (!s.has(at, 1)) return fail("glyph flags outside the glyph");
        const uint32_t flag = s.u8(at++);
        uint64_t repeat = 1;
        // Repeat flag: the next byte adds that many more copies of this flag.
        if (flag & 8) {
          if (!s.has(at, 1)) return fail("glyph flags outside the glyph");
          repeat += s.u8(at++);
        }
        // A repeat running past the point count is clipped, so flags never grows past count.
        if (repeat > count - i) repeat = count - i;
        // Per axis: the short bit means one byte, otherwise the same-or-positive bit means none,
        // otherwise two. Flag 0x02 repeated 3 times adds 3 x-bytes.
        xBytes += repeat * ((flag & 2) ? 1 : (flag & 16) ? 0 : 2);
        yBytes += repeat * ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
        for (uint64_t k = 0; k < repeat; ++k) flags[i + k] = uint8_t(flag);
        i += repeat;
      }
      if (!s.has(at, xBytes + yBytes)) return fail("glyph coordinates outside the glyph");
      if (!checkContourStarts(s, uint32_t(contours), count)) return false;
      // Every point plus two per contour; checkComposites adds these totals along the component
      // references.
      points[g] = count + 2ull * contours;
      return true;
    }
    if (contours == 0) return true;
    // Composite: a list of component references.
    uint64_t at = 10;
    for (;;) {
      if (!s.has(at, 4)) return fail("glyph component outside the glyph");
      const uint32_t flags = s.u16(at);
      const uint32_t component = s.u16(at + 2);
      at += 4;
      // Components placed by matching points are not supported by the
      // rasteriser.
      if (!(flags & 2)) return fail("glyph component placed by points");
      // The rasteriser reads the index as a signed 16-bit number.
      if (component >= numGlyphs || component >= 0x8000) return fail("glyph component out of range");
      // Arguments are two 16-bit words when bit 0 is set, otherwise two bytes.
      at += (flags & 1) ? 4 : 2;
      // Then at most one transform: a single scale (2 bytes), separate x and y scales (4) or a 2
      // by 2 matrix (8).
      if (flags & 8) at += 2;
      else if (flags & 0x40) at += 4;
      else if (flags & 0x80) at += 8;
      // Checked after skipping the arguments and transform, so the next record or the glyph's end
      // lies inside the glyph.
      if (!s.has(0, at)) return fail("glyph component outside the glyph");
      components[g].push_back(component);
      // Bit 0x20 says that another component follows.
      if (!(flags & 0x20)) break;
    }
    return true;
  }

  // Walks the contours as the outline reader does. A contour that starts
  // off the curve takes its start from the next point; at the glyph's last
  // point there is none, and the reader would read past its point array.
  bool checkContourStarts(const Span& s, uint32_t contours, uint64_t count) {
    uint64_t nextContour = 0;
    uint32_t contour = 0;
    for (uint64_t i = 0; i < count; ++i) {
      // Only the first point of each contour is examined.
      if (i != nextContour) continue;
      if (!(flags[i] & 1)) {
        if (i + 1 >= count) return fail("glyph contour starts off the curve at its last point");
        // When the start is off the curve and the next point is on it, the walk moves on to that
        // point.
        if (flags[i + 1] & 1) ++i;
      }
      // More contour starts than contours would read past the end-point array.
      if (contour >= contours) return fail("glyph contours out of order");
      // The next contour begins just after this one's end point.
      nextContour = 1 + uint64_t(s.u16(10 + 2ull * contour));
      ++contour;
    }
    return true;
  }

  // Composite references must not loop (the rasteriser follows them
  // recursively) and must not multiply into an unbounded outline.
  bool checkComposites() {
    constexpr uint64_t kMaxPoints = 1u << 20;
    enum { unvisited, active, done };
    // Iterative depth-first walk: active marks glyphs on the current path, so meeting one again
    // means a loop.
    std::vector<uint8_t> state(numGlyphs, unvisited);
    // Each total starts at the glyph's own points and gains its children's totals once they are
    // done.
    std::vector<uint64_t> total(points);
    struct Frame {
      uint32_t glyph;
      size_t next;
    };
    std::vector<Frame> stack;
    for (uint32_t root = 0; root < numGlyphs; ++root) {
      if (state[root] != unvisited) continue;
      stack.push_back({root, 0});
      state[root] = active;
      while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < components[f.glyph].size()) {
          const uint32_t child = components[f.glyph][f.next++];
          if (state[child] == active) return fail("glyph components refer to themselves");
          if (state[child] == unvisited) {
            // Bounds the nesting at about 65 levels.
            if (stack.size() > 64) return fail("glyph components nested too deeply");
            state[child] = active;
            stack.push_back({child, 0});
          }
          continue;
        }
        const uint32_t g = f.glyph;
        for (uint32_t child : components[g]) {
          // A child referenced twice is added twice.
          total[g] += total[child];
          // Checked after each addition, so a total never passes 2^20 before the next child is
          // added.
          if (total[g] > kMaxPoints) return fail("glyph components too large");
        }
        state[g] = done;
        stack.pop_back();
      }
    }
    return true;
  }

  // One CFF INDEX at `at`; `end` receives the offset after it.
  bool cffIndex(const Span& cff, uint64_t at, uint64_t& end, uint32_t* countOut = nullptr,
                uint64_t* firstStart = nullptr, uint64_t* firstEnd = nullptr) {
    if (!cff.has(at, 2)) return fail("CFF index outside the table");
    const uint32_t count = cff.u16(at);
    if (countOut) *countOut = count;
    // An empty INDEX is only its 2-byte count, with no offset size.
    if (count == 0) {
      end = at + 2;
      return true;
    }
    if (!cff.has(at, 3)) return fail("CFF index outside the table");
    const uint32_t offSize = cff.u8(at + 2);
    if (offSize < 1 || offSize > 4) return fail("CFF index offset size");
    const uint64_t offsets = at + 3;
    if (!cff.has(offsets, uint64_t(count + 1) * offSize)) return fail("CFF index outside the table");
    // Offsets count from the byte before the data, so base is the last offset byte.
    const uint64_t base = offsets + uint64_t(count + 1) * offSize - 1;
    uint64_t previous = 1;
    for (uint32_t i = 0; i <= count; ++i) {
      const uint64_t offset = cff.uN(offsets + uint64_t(i) * offSize, offSize);
      // The first offset must be 1 and offsets never decrease, so the last is the largest and
      // bounds the data.
      if (offset < previous || (i == 0 && offset != 1)) return fail("CFF index offsets");
      previous = offset;
    }
    if (!cff.has(base, previous)) return fail("CFF index data outside the table");
    end = base + previous;
    // The first entry's bounds, used for the top dictionary.
    if (firstStart) *firstStart = base + cff.uN(offsets, offSize);
    if (firstEnd) *firstEnd = base + cff.uN(offsets + offSize, offSize);
    return true;
  }

  // Walks a CFF dictionary into (operator, first two operands) records; the
  // operands of the operators the rasteriser reads must be integers.
  struct DictValue {
    uint32_t op = 0;
    int64_t values[2] = {0, 0};
    int count = 0;
  };
  bool cffDict(const Span& d, std::vector<DictValue>& out) {
    DictValue current;
    bool hasReal = false;
    for (uint64_t at = 0; at < d.size;) {
      const uint32_t b0 = d.u8(at);
      // Bytes 0 to 21 are operators, 22 to 27 are reserved and skipped below, and 28 and above are
      // operands.
      if (b0 < 28 && b0 != 22 && b0 != 23 && b0 != 24 && b0 != 25 && b0 != 26 && b0 != 27) {
        uint32_t op = b0;
        at += 1;
        // Escape 12 makes a two-byte operator, kept as 0x100 plus the second byte, so 12 6 becomes
        // 0x106.
        if (b0 == 12) {
          if (!d.has(at, 1)) return fail("CFF dictionary ends inside an operator");
          op = 0x100 | d.u8(at++);
        }
        // CharStrings, Private, Subrs, CharstringType, FDArray and FDSelect; any real operand
        // before one of them is refused.
        const bool readAsInts = op == 17 || op == 18 || op == 19 || op == 0x106 || op == 0x124 ||
                                op == 0x125;
        if (readAsInts && hasReal) return fail("CFF dictionary offset is not an integer");
        current.op = op;
        // The operands read so far go out with the operator, and current starts over.
        out.push_back(current);
        current = DictValue();
        hasReal = false;
        continue;
      }
      if (b0 >= 22 && b0 <= 27) {  // reserved operators
        at += 1;
        current = DictValue();
        hasReal = false;
        continue;
      }
      int64_t value = 0;
      if (b0 == 28) {
        if (!d.has(at, 3)) return fail("CFF dictionary operand");
        // 28 introduces a 16-bit big-endian value and 29 a 32-bit one.
        value = d.u16(at + 1);
        at += 3;
      } else if (b0 == 29) {
        if (!d.has(at, 5)) return fail("CFF dictionary operand");
        value = d.u32(at + 1);
        at += 5;
      } else if (b0 == 30) {
        hasReal = true;
        at += 1;
        while (at < d.size) {
          const uint32_t v = d.u8(at++);
          // A real runs in nibbles until an 0xF nibble; its value is never kept, only hasReal.
          if ((v & 0xF) == 0xF || (v >> 4) == 0xF) break;
        }
        continue;
      } else if (b0 >= 32 && b0 <= 246) {
        value = int64_t(b0) - 139;
        at += 1;
      } else if (b0 >= 247 && b0 <= 250) {
        if (!d.has(at, 2)) return fail("CFF dictionary operand");
        value = (int64_t(b0) - 247) * 256 + d.u8(at + 1) + 108;
        at += 2;
      } else if (b0 >= 251 && b0 <= 254) {
        if (!d.has(at, 2)) return fail("CFF dictionary operand");
        value = -(int64_t(b0) - 251) * 256 - d.u8(at + 1) - 108;
        at += 2;
      } else {
        return fail("CFF dictionary operand");
      }
      // The rasteriser reads operands as unsigned 32-bit numbers.
      if (current.count < 2) current.values[current.count] = int64_t(uint32_t(value));
      // Operands past the second are counted but not stored.
      ++current.count;
    }
    return true;
  }

  static const DictValue* find(const std::vector<DictValue>& dict, uint32_t op) {
    for (const DictValue& v : dict) {
      if (v.op == op) return &v;
    }
    return nullptr;
  }

  bool checkCff(const Span& cff) {
    if (!cff.has(0, 4)) return fail("CFF header too short");
    // Header byte 2 is the header size, where the name INDEX begins.
    uint64_t at = cff.u8(2);
    uint64_t topStart = 0, topEnd = 0;
    uint32_t topCount = 0;
    // The INDEXes follow one another (names, top dictionaries, strings, global subroutines), and
    // each call moves at past the one it read.
    if (!cffIndex(cff, at, at)) return false;  // names
    if (!cffIndex(cff, at, at, &topCount, &topStart, &topEnd)) return false;
    if (topCount == 0) return fail("CFF without a top dictionary");
    if (!cffIndex(cff, at, at)) return false;  // strings
    if (!cffIndex(cff, at, at)) return false;  // global subroutines

    std::vector<DictValue> top;
    if (!cffDict(Span{cff.p + topStart, topEnd - topStart}, top)) return false;
    // FDArray or FDSelect mark a CID-keyed font.
    if (find(top, 0x124) || find(top, 0x125)) return fail("CID-keyed CFF fonts are not supported");
    const DictValue* type = find(top, 0x106);
    // Without the operator the type defaults to 2.
    if (type && type->count >= 1 && type->values[0] != 2) return fail("CFF charstring type");
    const DictValue* charStrings = find(top, 17);
    // An offset of 0 counts as no charstrings.
    if (!charStrings || charStrings->count < 1 || charStrings->values[0] == 0) {
      return fail("CFF without charstrings");
    }
    uint64_t end = 0;
    uint32_t glyphCount = 0;
    if (!cffIndex(cff, uint64_t(charStrings->values[0]), end, &glyphCount)) return false;
    // More charstrings than glyphs is allowed; fewer would let a valid glyph number reach past the
    // index.
    if (glyphCount < numGlyphs) return fail("fewer CFF charstrings than glyphs");

    const DictValue* priv = find(top, 18);
    // Private carries its size, then its offset; both must be nonzero.
    if (priv && priv->count >= 2 && priv->values[0] != 0 && priv->values[1] != 0) {
      const uint64_t size = uint64_t(priv->values[0]), offset = uint64_t(priv->values[1]);
      if (!cff.has(offset, size)) return fail("CFF private dictionary outside the table");
      std::vector<DictValue> privateDict;
      if (!cffDict(Span{cff.p + offset, size}, privateDict)) return false;
      const DictValue* subrs = find(privateDict, 19);
      if (subrs && subrs->count >= 1 && subrs->values[0] != 0) {
        // The Subrs offset counts from the start of the private dictionary.
        if (!cffIndex(cff, offset + uint64_t(subrs->values[0]), end)) return false;
      }
    }
    return true;
  }

  Span file;
  FontFail fail;
  Span cmap, head, hhea, hmtx, maxp;
  uint32_t numGlyphs = 0;
  // Per-glyph point totals from checkGlyph; empty and composite glyphs stay 0.
  std::vector<uint64_t> points;
  std::vector<uint8_t> flags;  // of the simple glyph being checked
  // The direct component references of each composite glyph.
  std::vector<std::vector<uint32_t>> components;
};

}  // namespace

bool validateFont(const unsigned char* data, size_t size, std::string& why) {
  // Null data is refused whatever the size.
  if (data == nullptr) {
    why = "no bytes";
    return false;
  }
  return Validator(data, size, why).run();
}

}  // namespace textatlas
