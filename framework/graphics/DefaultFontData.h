#pragma once

// The built-in default font (a small bitmap-style TrueType font), embedded at
// build time.
extern const unsigned char defaultFontData[];
extern const unsigned long defaultFontDataSize;
