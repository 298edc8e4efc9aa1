#pragma once

#include <cstdint>
#include <string>

// The character an X keysym types, as a Unicode code point; 0 when it types
// none (dead keys, modifiers, function keys). Independent of the process's
// locale: Xlib's own key lookup encodes its text in the locale's character
// set, which a host sets (Latin-1 under "C", UTF-8 under most others).
std::uint32_t keysymUnicode(unsigned long keysym);

// The UTF-8 bytes of a code point (0 to U+10FFFF, no surrogates).
std::string utf8FromUnicode(std::uint32_t codePoint);
