/*
 * Splits the text into paragraphs at newlines and fills each line greedily while the joined width
 * still fits. A word that does not fit starts a new line, and a word too wide even on its own is
 * cut into prefixes that each fit and that always end on a whole UTF-8 character.
 */
#include "hosts/view/TextWrap.h"

#include <sstream>

#include "framework/graphics/Font.h"

namespace {

// Length of the longest UTF-8 prefix of `word` that fits; at least one character.
size_t fittingPrefix(const Font& font, const std::string& word, float maxWidth) {
  size_t best = 0;
  for (size_t end = 1; end <= word.size(); ++end) {
    // A byte whose top bits are 10 continues a multi-byte character, so cutting before it would
    // split that character; such ends are skipped.
    if (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) continue;
    // The first whole character is kept even when it alone is wider than maxWidth, so each cut
    // removes something and the loop in wrapText ends.
    if (best > 0 && font.getWidth(word.substr(0, end)) > maxWidth) break;
    best = end;
  }
  return best;
}

}  // namespace

std::vector<std::string> wrapText(const Font& font, const std::string& text, float maxWidth) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    std::istringstream words(paragraph);
    std::string word;
    std::string line;
    while (words >> word) {
      const std::string joined = line.empty() ? word : line + " " + word;
      if (font.getWidth(joined) <= maxWidth) {
        line = joined;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      line.clear();
      while (font.getWidth(word) > maxWidth && word.size() > 1) {
        const size_t cut = fittingPrefix(font, word, maxWidth);
        lines.push_back(word.substr(0, cut));
        word.erase(0, cut);
      }
      line = word;
    }
    // An empty paragraph pushes an empty line, so blank lines survive; the last piece of a cut
    // word stays in `line` and can take the following words.
    lines.push_back(line);
  }
  return lines;
}
