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

}  // namespace textatlas
