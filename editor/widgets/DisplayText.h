#pragma once

#include <cstddef>
#include <string>

class Font;

// Names the user typed, shortened for display. Cuts fall between UTF-8
// characters, never inside one, and a shortened text ends in "...".
namespace displaytext {

// At most `maxCharacters` characters (the dots included).
std::string shorten(const std::string& text, std::size_t maxCharacters);
// The longest start of `text` (with "..." when cut) narrower than `width`
// pixels in `font`.
std::string fit(const Font& font, const std::string& text, float width);

}  // namespace displaytext
