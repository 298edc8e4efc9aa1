#pragma once

struct stbtt_fontinfo;

namespace textatlas {

// Runs one glyph's Type 2 charstring the way the rasteriser's outline reader
// will (same stack, subroutine calls, hint masks and pen arithmetic) without
// drawing anything. False when that reader would stop on one of its
// assertions (a hint mask running past the end of its charstring, a damaged
// subroutine index), when the run is longer than any real glyph needs (nested
// subroutine calls can multiply the work without end), or when a point leaves
// the 16-bit range the outline is stored in. A charstring the reader merely
// gives up on (stack underflow, unknown operator, no endchar) is safe: the
// glyph comes out empty. `glyph` must be below the font's glyph count.
bool charstringIsSafe(const stbtt_fontinfo& info, int glyph);

}  // namespace textatlas
