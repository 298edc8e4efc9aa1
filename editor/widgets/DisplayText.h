#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Font;

// Names the user typed, shortened for display. Cuts fall between UTF-8
// characters, never inside one, and a shortened text ends in "...".
namespace displaytext {

// At most `maxCharacters` characters (the dots included).
std::string shorten(const std::string& text, std::size_t maxCharacters);
// The longest start of `text` (with "..." when cut) narrower than `width`
// pixels in `font`.
std::string fit(const Font& font, const std::string& text, float width);
// Lines of `text` no wider than `width` pixels in `font`, broken at blanks;
// a word wider than a line breaks after a "/" (a path's folders) and, where
// even a piece between two "/" is too wide, between characters. A line
// holds at least one character, however narrow the width.
std::vector<std::string> wrap(const Font& font, const std::string& text, float width);

}  // namespace displaytext
