/*
 * Replays one glyph's Type 2 charstring without drawing, mirroring the rasteriser's outline
 * reader, to decide whether that glyph can be handed to the reader. Cursor reproduces the reader's
 * byte buffer: over-reads quietly give 0, and a bad seek sets a broken flag shared by every cursor
 * cut from it. indexGet and subroutine slice INDEX entries the same way. Pen repeats the
 * coordinate arithmetic, counting vertices and flagging any point beyond 16 bits. charstringIsSafe
 * drives the operand stack, call stack and hint-mask count, returning false on a broken seek, a
 * runaway run or an out-of-range point, and true where the reader would merely stop.
 */
#include "platform/textatlas/CharstringCheck.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstdint>

namespace textatlas {
namespace {

// Far above what a real glyph takes (a few hundred operators, subroutines
// included), far below what makes measuring a string noticeably slow.
constexpr int kMaxSteps = 50000;
// Compared with the Pen's running count before each operator, so a single operator can carry the
// count somewhat past this before the run ends.
constexpr int kMaxVertices = 20000;

// The reader's byte cursor: reads past the end give 0 and do not move, as
// the reader's own do; a seek outside is the reader's assertion and marks the
// run unsafe.
struct Cursor {
  const unsigned char* data = nullptr;
  int cursor = 0;
  int size = 0;
  // Points at the caller's one flag, so a bad seek inside any subroutine slice is seen by
  // charstringIsSafe.
  bool* broken = nullptr;

  // Reading at the end returns 0 without advancing, so an operator whose operands run off the end
  // still lets the interpreter loop finish.
  uint32_t get8() { return cursor >= size ? 0 : data[cursor++]; }
  uint32_t get(int n) {
    uint32_t v = 0;
    // Big-endian: for n = 2 over bytes 0x01 0x02 this gives 0x0102.
    for (int i = 0; i < n; ++i) v = v << 8 | get8();
    return v;
  }
  void seek(int64_t o) {
    // Seeking exactly to size is allowed; anything beyond it marks the run broken and parks the
    // cursor at the end, so the interpreter loop stops.
    if (o > size || o < 0) {
      *broken = true;
      cursor = size;
      return;
    }
    cursor = int(o);
  }
  // Relative seek done in 64 bits, so a large hint-mask length added to the cursor cannot wrap.
  void skip(int64_t o) { seek(int64_t(cursor) + o); }
  // An out-of-bounds slice comes back empty rather than broken; callers treat an empty slice as
  // the reader giving up.
  Cursor range(int64_t o, int64_t s) const {
    Cursor r{nullptr, 0, 0, broken};
    if (o < 0 || s < 0 || o > size || s > size - o) return r;
    r.data = data + o;
    r.size = int(s);
    return r;
  }
};

Cursor fromBuf(const stbtt__buf& b, bool* broken) { return Cursor{b.data, 0, b.size, broken}; }

// Entry `i` of an INDEX, as the reader slices it.
Cursor indexGet(Cursor b, int i) {
  // INDEX layout: a 2-byte count, a 1-byte offset size, count + 1 offsets, then the data.
  b.seek(0);
  const int count = int(b.get(2));
  const int offsize = int(b.get8());
  // A bad entry number or an offset size outside 1 to 4 marks the run broken.
  if (i < 0 || i >= count || offsize < 1 || offsize > 4) {
    *b.broken = true;
    return Cursor{nullptr, 0, 0, b.broken};
  }
  b.skip(int64_t(i) * offsize);
  const int64_t start = b.get(offsize);
  const int64_t end = b.get(offsize);
  // Offsets count from the byte before the data, so start 1 is the first data byte: with count 3
  // and offsize 1 the data begins at 3 + 4 = 7, and 2 + 4 * 1 + 1 gives the same 7.
  return b.range(2 + int64_t(count + 1) * offsize + start, end - start);
}

Cursor subroutine(Cursor index, int n) {
  index.seek(0);
  const int count = int(index.get(2));
  // Subroutine numbers are stored biased by the index size: 107 below 1240 entries, 1131 below
  // 33900, else 32768; with 1240 entries, operand -1131 names entry 0.
  int64_t bias = 107;
  if (count >= 33900) {
    bias = 32768;
  } else if (count >= 1240) {
    bias = 1131;
  }
  const int64_t at = int64_t(n) + bias;
  // A number outside the index gives an empty cursor, which the caller takes as the reader giving
  // up rather than as broken.
  if (at < 0 || at >= count) return Cursor{nullptr, 0, 0, index.broken};
  return indexGet(index, int(at));
}

// The pen: every coordinate the reader turns into an integer must fit the
// 16 bits a vertex stores.
struct Pen {
  // firstX and firstY hold the start of the current contour, so closeShape can count the closing
  // vertex.
  float x = 0, y = 0, firstX = 0, firstY = 0;
  int vertices = 0;
  bool outOfRange = false;

  void point(float px, float py) {
    // Written negated so that a NaN fails the comparison and also counts as out of range.
    if (!(std::fabs(px) <= 32767.0f) || !(std::fabs(py) <= 32767.0f)) outOfRange = true;
    ++vertices;
  }
  void closeShape() {
    // A closing vertex is counted only when the contour ends away from its start.
    if (firstX != x || firstY != y) point(firstX, firstY);
  }
  void moveTo(float dx, float dy) {
    closeShape();
    firstX = x = x + dx;
    firstY = y = y + dy;
    point(x, y);
  }
  void lineTo(float dx, float dy) {
    x += dx;
    y += dy;
    point(x, y);
  }
  void curveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    const float cx1 = x + dx1, cy1 = y + dy1;
    const float cx2 = cx1 + dx2, cy2 = cy1 + dy2;
    x = cx2 + dx3;
    y = cy2 + dy3;
    point(cx1, cy1);
    point(cx2, cy2);
    point(x, y);
    // A cubic is stored as one vertex carrying both control points; the two control points are
    // only range-checked, so the count drops back to one per curve.
    vertices -= 2;
  }
};

}  // namespace

// An operator clears the operand stack unless it pushed a number or moved into or out of a
// subroutine, which keep the operands for the callee or the caller.
bool charstringIsSafe(const stbtt_fontinfo& info, int glyph) {
  bool broken = false;
  // Subroutines per font dictionary (CID fonts) are refused by the font check.
  if (info.fdselect.size != 0) return false;
  Cursor b = indexGet(fromBuf(info.charstrings, &broken), glyph);
  // A glyph number past the charstring index marks the run broken.
  if (broken) return false;
  const Cursor subrs = fromBuf(info.subrs, &broken);
  const Cursor gsubrs = fromBuf(info.gsubrs, &broken);
  // Ten saved cursors; an eleventh nested call gives up.
  Cursor stack[10];
  int depth = 0, sp = 0, maskbits = 0, steps = 0;
  bool inHeader = true;
  // Room for 48 operands; a 49th push gives up.
  float s[48];
  Pen pen;

  while (b.cursor < b.size) {
    // Checked before each operator, because nested subroutine calls can run the same bytes over
    // and over.
    if (++steps > kMaxSteps || pen.vertices > kMaxVertices) return false;
    int i = 0;
    bool clearStack = true;
    const uint32_t b0 = b.get8();
    switch (b0) {
      case 0x13:  // hintmask
      case 0x14:  // cntrmask
        // Stems declared before the first mask count too, two operands per stem, but only while
        // still in the header.
        if (inHeader) maskbits += sp / 2;
        inHeader = false;
        // One mask bit per stem, rounded up to whole bytes: 11 stems take 2 bytes. Skipping past
        // the end marks the run broken, so the flag is checked here.
        b.skip((maskbits + 7) / 8);
        if (broken) return false;
        break;
      case 0x01:  // hstem
      case 0x03:  // vstem
      case 0x12:  // hstemhm
      case 0x17:  // vstemhm
        // Each operand pair declares one stem; with an odd count, the halving drops the extra
        // operand.
        maskbits += sp / 2;
        break;
      case 0x15:  // rmoveto
        inHeader = false;
        // Too few operands: the reader stops and the glyph comes out empty.
        if (sp < 2) return true;
        pen.moveTo(s[sp - 2], s[sp - 1]);
        break;
      case 0x04:  // vmoveto
        inHeader = false;
        if (sp < 1) return true;
        pen.moveTo(0, s[sp - 1]);
        break;
      case 0x16:  // hmoveto
        inHeader = false;
        if (sp < 1) return true;
        pen.moveTo(s[sp - 1], 0);
        break;
      case 0x05:  // rlineto
        if (sp < 2) return true;
        // Operands are taken in pairs; a trailing odd one is ignored.
        for (; i + 1 < sp; i += 2) pen.lineTo(s[i], s[i + 1]);
        break;
      case 0x06:  // hlineto
      case 0x07: {  // vlineto
        if (sp < 1) return true;
        bool horizontal = b0 == 0x06;
        // Axes alternate, starting with the opcode's own: hlineto with 3 operands moves along x,
        // then y, then x.
        for (; i < sp; ++i, horizontal = !horizontal) {
          if (horizontal) {
            pen.lineTo(s[i], 0);
          } else {
            pen.lineTo(0, s[i]);
          }
        }
        break;
      }
      case 0x1E:    // vhcurveto
      case 0x1F: {  // hvcurveto
        if (sp < 4) return true;
        bool horizontal = b0 == 0x1F;
        for (; i + 3 < sp; i += 4, horizontal = !horizontal) {
          // Only a final group of five carries the extra operand, which replaces the otherwise
          // zero last delta.
          const float last = sp - i == 5 ? s[i + 4] : 0.0f;
          if (horizontal) {
            pen.curveTo(s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
          } else {
            pen.curveTo(0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
          }
        }
        break;
      }
      case 0x08:  // rrcurveto
        if (sp < 6) return true;
        for (; i + 5 < sp; i += 6) pen.curveTo(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
      case 0x18:  // rcurveline
        if (sp < 8) return true;
        // All but the last two operands go to curves in sixes and the last two to a line: with 8
        // operands, one curve and then a line from s[6], s[7].
        for (; i + 5 < sp - 2; i += 6) {
          pen.curveTo(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        }
        // Reached when the operand count is not 6k + 2.
        if (i + 1 >= sp) return true;
        pen.lineTo(s[i], s[i + 1]);
        break;
      case 0x19:  // rlinecurve
        if (sp < 8) return true;
        // Lines are drawn in pairs until six operands are left for the closing curve.
        for (; i + 1 < sp - 6; i += 2) pen.lineTo(s[i], s[i + 1]);
        if (i + 5 >= sp) return true;
        pen.curveTo(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
      case 0x1A:  // vvcurveto
      case 0x1B: {  // hhcurveto
        if (sp < 4) return true;
        float f = 0;
        // With an odd count, the extra first operand is a delta for the first curve only; f goes
        // back to 0 after each group.
        if (sp & 1) f = s[i++];
        for (; i + 3 < sp; i += 4, f = 0) {
          if (b0 == 0x1B) {
            pen.curveTo(s[i], f, s[i + 1], s[i + 2], s[i + 3], 0);
          } else {
            pen.curveTo(f, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
          }
        }
        break;
      }
      case 0x0A:  // callsubr
      case 0x1D: {  // callgsubr
        if (sp < 1) return true;
        // Popped before the depth check, so the remaining operands pass on to the callee.
        const int v = int(s[--sp]);
        if (depth >= 10) return true;
        // The saved cursor keeps its position, so return resumes just after the call.
        stack[depth++] = b;
        b = subroutine(b0 == 0x0A ? subrs : gsubrs, v);
        if (broken) return false;
        // An empty slice means the number was out of range or the entry had bad bounds; the reader
        // gives up.
        if (b.size == 0) return true;
        b.cursor = 0;
        clearStack = false;
        break;
      }
      case 0x0B:  // return
        // A return with no caller gives up.
        if (depth <= 0) return true;
        b = stack[--depth];
        clearStack = false;
        break;
      case 0x0E:  // endchar
        pen.closeShape();
        // The closing vertex can push the count past the limit, so both conditions are checked
        // once more here.
        return !pen.outOfRange && pen.vertices <= kMaxVertices;
      case 0x0C: {  // two-byte escape: the flex family
        const uint32_t b1 = b.get8();
        if (b1 == 0x22) {  // hflex
          if (sp < 7) return true;
          // Flex variants read from the bottom of the stack; in hflex the second curve negates
          // dy2, so the pair ends at the starting height.
          pen.curveTo(s[0], 0, s[1], s[2], s[3], 0);
          pen.curveTo(s[4], 0, s[5], -s[2], s[6], 0);
        } else if (b1 == 0x23) {  // flex
          if (sp < 13) return true;
          pen.curveTo(s[0], s[1], s[2], s[3], s[4], s[5]);
          pen.curveTo(s[6], s[7], s[8], s[9], s[10], s[11]);
        } else if (b1 == 0x24) {  // hflex1
          if (sp < 9) return true;
          pen.curveTo(s[0], s[1], s[2], s[3], s[4], 0);
          // The final dy undoes the three earlier vertical moves, so the pair ends at the starting
          // height.
          pen.curveTo(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
        } else if (b1 == 0x25) {  // flex1
          if (sp < 11) return true;
          const float dx = s[0] + s[2] + s[4] + s[6] + s[8];
          const float dy = s[1] + s[3] + s[5] + s[7] + s[9];
          // The axis with the larger total displacement keeps s[10]; the other returns to where
          // the flex began.
          float dx6 = s[10], dy6 = s[10];
          if (std::fabs(dx) > std::fabs(dy)) {
            dy6 = -dy;
          } else {
            dx6 = -dx;
          }
          pen.curveTo(s[0], s[1], s[2], s[3], s[4], s[5]);
          pen.curveTo(s[6], s[7], s[8], s[9], dx6, dy6);
        } else {
          return true;
        }
        break;
      }
      default: {
        // Other bytes below 32 are operators this check does not know; the reader stops on them.
        if (b0 != 255 && b0 != 28 && b0 < 32) return true;
        float f = 0;
        if (b0 == 255) {
          // 16.16 fixed point: 0x00018000 is 1.5.
          f = float(int32_t(b.get(4))) / 0x10000;
        } else if (b0 == 28) {
          f = float(int16_t(b.get(2)));
        } else if (b0 <= 246) {
          // One-byte numbers: byte 139 is 0 and byte 32 is -107.
          f = float(int(b0) - 139);
        } else if (b0 <= 250) {
          // 247 followed by 0 is 108; 250 followed by 255 is 3 * 256 + 255 + 108 = 1131.
          f = float((int(b0) - 247) * 256 + int(b.get8()) + 108);
        } else {
          // 251 followed by 0 is -108.
          f = float(-(int(b0) - 251) * 256 - int(b.get8()) - 108);
        }
        if (sp >= 48) return true;
        s[sp++] = f;
        clearStack = false;
        break;
      }
    }
    // Checked after every operator, so a stray point ends the run at once.
    if (pen.outOfRange) return false;
    if (clearStack) sp = 0;
  }
  return true;  // no endchar: the reader gives up, the glyph is empty
}

}  // namespace textatlas
