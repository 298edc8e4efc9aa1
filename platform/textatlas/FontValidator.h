#pragma once

#include <cstddef>
#include <string>

namespace textatlas {

// Checks TrueType or OpenType (CFF) bytes before the rasteriser reads them:
// the table directory and every table lie inside the buffer, and every
// structure the rasteriser follows (character map, glyph locations, metrics,
// kerning and pair adjustments, glyph outlines with their contours and
// composite references, the CFF indexes and dictionaries) stays inside its
// table. The rasteriser trusts offsets it finds in a font and asserts on some
// malformed structures, so anything it could follow outside the bytes or
// stop on is refused here. CFF charstrings are run glyph by glyph later
// (CharstringCheck.h). False with a short reason when the bytes are not a
// font it can read safely.
bool validateFont(const unsigned char* data, size_t size, std::string& why);

}  // namespace textatlas
