/*
 * Checks the UTF-8 decoder and encoder. Decoding walks a string with one shared byte position, and
 * each malformed sequence must give a replacement character while the position still moves
 * forward. Encoding is checked against hand-written bytes at both ends of each sequence length,
 * then decoded back.
 */
#include "platform/textatlas/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

using textatlas::decodeUtf8;
using textatlas::encodeUtf8;
using textatlas::kReplacementCharacter;

namespace {

// Decodes the whole string by calling decodeUtf8 with one running position. Each call must consume
// at least one byte and never step past the end, which is what lets a caller loop like this over
// any input.
std::vector<uint32_t> decodeAll(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t pos = 0; pos < text.size();) {
    const size_t before = pos;
    out.push_back(decodeUtf8(text, pos));
    EXPECT_GT(pos, before);
    EXPECT_LE(pos, text.size());
  }
  return out;
}

}  // namespace

TEST(Utf8, DecodesWellFormedText) {
  // One sequence of each length. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  EXPECT_EQ(decodeAll("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8"),
            (std::vector<uint32_t>{'A', 0xE9, 0x20AC, 0x1F3B8}));
}

TEST(Utf8, MalformedBytesGiveReplacementsAndKeepGoing) {
  const uint32_t R = kReplacementCharacter;
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"cut at the end", "Caf\xC3", {'C', 'a', 'f', R}},
      {"cut four-byte", "x\xF0\x9F\x8E", {'x', R}},
      {"stray continuation", "\x80" "a", {R, 'a'}},
      {"broken by ASCII", "\xE2\x82" "b", {R, 'b'}},
      {"overlong slash", "\xC0\xAF", {R}},
      {"surrogate", "\xED\xA0\x80", {R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R}},
      {"invalid lead", "\xFF\xFE" "c", {R, R, 'c'}},
  };
  // An incomplete sequence gives a single replacement and leaves the byte that broke it, such as
  // 'b', to be decoded on its own. Each invalid lead byte is replaced separately.
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.text), c.expected) << c.name;

  size_t pos = 5;
  EXPECT_EQ(decodeUtf8("abc", pos), R);  // past the end: no read
}

// Each length at both of its ends, and what is no character. Expected bytes
// from the encoding's definition; each encoding decodes back to its code point.
TEST(Utf8, EncodesEachLengthAndNothingForNonCharacters) {
  // The NUL case is built with std::string(1, '\0') because a "\0" literal would convert to an
  // empty string.
  const struct Case {
    uint32_t codePoint;
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x430, "\xD0\xB0"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, ""},
      {0xDBFF, ""},
      {0xDC00, ""},
      {0xDFFF, ""},
      {0x110000, ""},
      {0xFFFFFFFF, ""},
  };
  for (const Case& c : cases) {
    const std::string got = encodeUtf8(c.codePoint);
    EXPECT_EQ(got, c.bytes) << std::hex << "U+" << c.codePoint;
    // An empty result marks a value that is no character, so there is nothing to decode back.
    if (got.empty()) continue;
    size_t pos = 0;
    // The round trip must give the code point back and consume exactly the encoded bytes.
    EXPECT_EQ(decodeUtf8(got, pos), c.codePoint) << std::hex << "U+" << c.codePoint;
    EXPECT_EQ(pos, got.size());
  }
}
