#include "editor/widgets/DisplayText.h"

#include <algorithm>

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

// The pieces of a word a line may end after: up to and with each "/", and
// the rest.
std::vector<std::string> pathPieces(const std::string& word) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t slash = word.find('/'); slash != std::string::npos; slash = word.find('/', slash + 1)) {
    pieces.push_back(word.substr(start, slash + 1 - start));
    start = slash + 1;
  }
  if (start < word.size()) pieces.push_back(word.substr(start));
  return pieces;
}

// The characters of `text`, each whole.
std::vector<std::string> characterPieces(const std::string& text) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(text[i]) && !pieces.empty()) {
      pieces.back() += text[i];
    } else {
      pieces.emplace_back(1, text[i]);
    }
  }
  return pieces;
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

std::vector<std::string> wrap(const Font& font, const std::string& text, float width) {
  std::vector<std::string> lines;
  std::string line;
  // Appends `piece`, joined by `gap` to what the line holds, starting a new
  // line when it would grow wider than the width.
  auto add = [&](const std::string& piece, const char* gap) {
    const std::string longer = line.empty() ? piece : line + gap + piece;
    if (!line.empty() && font.getWidth(longer) > width) {
      lines.push_back(line);
      line = piece;
    } else {
      line = longer;
    }
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    pos = end;
    if (font.getWidth(word) <= width) {
      add(word, " ");
      continue;
    }
    bool first = true;
    for (const std::string& piece : pathPieces(word)) {
      const char* gap = first ? " " : "";
      first = false;
      if (font.getWidth(piece) <= width) {
        add(piece, gap);
        continue;
      }
      for (const std::string& c : characterPieces(piece)) {
        add(c, gap);
        gap = "";
      }
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace displaytext
