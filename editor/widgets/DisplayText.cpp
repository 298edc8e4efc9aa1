#include "editor/widgets/DisplayText.h"

#include "framework/graphics/Font.h"

namespace displaytext {

namespace {

constexpr const char* kDots = "...";

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset where character `n` begins (the size when there are fewer).
std::size_t offsetOfCharacter(const std::string& text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(text[i])) continue;
    if (count == n) return i;
    ++count;
  }
  return text.size();
}

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (char c : text)
    if (!isContinuation(c)) ++count;
  return count;
}

}  // namespace

std::string shorten(const std::string& text, std::size_t maxCharacters) {
  if (characters(text) <= maxCharacters) return text;
  const std::size_t keep = maxCharacters > 3 ? maxCharacters - 3 : 0;
  return text.substr(0, offsetOfCharacter(text, keep)) + kDots;
}

std::string fit(const Font& font, const std::string& text, float width) {
  if (font.getWidth(text) < width) return text;
  // The most characters that still fit with the dots: a binary search.
  std::size_t lo = 0, hi = characters(text);
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (font.getWidth(text.substr(0, offsetOfCharacter(text, mid)) + kDots) < width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return text.substr(0, offsetOfCharacter(text, lo)) + kDots;
}

}  // namespace displaytext
