#pragma once

#include <string>
#include <vector>

class Font;

// Breaks text into lines no wider than `maxWidth` pixels in `font`: at
// spaces, and inside a word only when the word alone is too wide. Line
// breaks in the text are kept.
std::vector<std::string> wrapText(const Font& font, const std::string& text, float maxWidth);
