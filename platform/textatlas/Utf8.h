#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace textatlas {

// The replacement character, given for every malformed sequence.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `pos` and moves `pos` past it. Malformed input
// (stray continuation bytes, overlong forms, surrogates, values above
// U+10FFFF, a sequence cut short by the end of the text) gives
// U+FFFD and moves on by the bytes examined, so decoding always advances and
// never reads past the end.
uint32_t decodeUtf8(const std::string& text, size_t& pos);

// The UTF-8 bytes of a code point: one byte up to U+007F, two up to U+07FF,
// three up to U+FFFF, four up to U+10FFFF. A surrogate (U+D800 to U+DFFF)
// or a value above U+10FFFF is no character: empty, so no ill-formed text is
// ever made. The one encoder of the platform (typed keys of both window
// systems).
std::string encodeUtf8(uint32_t codePoint);

}  // namespace textatlas
