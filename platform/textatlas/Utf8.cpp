/*
 * Converts between UTF-8 and code points: decodeUtf8 reads one code point at a cursor and advances
 * it, and encodeUtf8 builds the bytes of one code point.
 */
#include "platform/textatlas/Utf8.h"

namespace textatlas {

uint32_t decodeUtf8(const std::string& text, size_t& pos) {
  const size_t size = text.size();
  if (pos >= size) return kReplacementCharacter;
  const uint8_t b0 = uint8_t(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // The lead byte sets the sequence length, its payload bits and the smallest value that length
  // may hold. For example, 0xC1 0x81 builds 0x41, which is below 0x80, so it is overlong and gives
  // U+FFFD.
  int length = 0;
  uint32_t cp = 0, minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;  // a continuation byte or 0xF8..0xFF on its own
    return kReplacementCharacter;
  }
  size_t at = pos + 1;
  for (int i = 1; i < length; ++i, ++at) {
    if (at >= size || (uint8_t(text[at]) & 0xC0) != 0x80) {
      pos = at;  // resume at the byte that broke the sequence
      return kReplacementCharacter;
    }
    cp = cp << 6 | (uint8_t(text[at]) & 0x3F);
  }
  pos = at;
  // pos is already past every byte, so a well-formed but out-of-range value skips its whole
  // sequence.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementCharacter;
  return cp;
}

std::string encodeUtf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return out;
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    // For example, U+10000 becomes F0 90 80 80.
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  // Values above U+10FFFF fall through every branch and stay empty.
  return out;
}

}  // namespace textatlas
