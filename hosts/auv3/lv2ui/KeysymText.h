#pragma once

#include <cstdint>

// The character an X keysym types, as a Unicode code point; 0 when it types
// none (dead keys, modifiers, function keys). Independent of the process's
// locale: Xlib's own key lookup encodes its text in the locale's character
// set, which a host sets (Latin-1 under "C", UTF-8 under most others).
std::uint32_t keysymUnicode(unsigned long keysym);
