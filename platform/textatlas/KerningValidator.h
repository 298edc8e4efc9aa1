#pragma once

#include <cstdint>
#include <string>

#include "platform/textatlas/FontSpan.h"

namespace textatlas {

// Checks the kerning tables the rasteriser reads for a pair of glyphs below
// `numGlyphs`: the glyph positioning table when the font has one (pair
// adjustment lookups: coverage, pair sets, class definitions and class
// records), else the first subtable of the kerning table. Every offset the
// rasteriser can follow for such a pair must stay inside its table, and the
// lookups it walks per pair are bounded; no kerning pair's first glyph is
// 32768 or more (the rasteriser's search cannot hold it). A table it skips
// (another version, lookup type or format) is not looked into. False with a
// short reason.
bool validateKerning(const FontSpan* kern, const FontSpan* gpos, uint32_t numGlyphs,
                     std::string& why);

}  // namespace textatlas
