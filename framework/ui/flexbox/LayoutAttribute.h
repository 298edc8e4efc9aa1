#pragma once

#include <string>
#include <vector>

namespace Flexbox {

// One layout attribute: a name such as "width" and its values as text, such
// as "50%" or "auto". See LayoutNodeCreator for the vocabulary.
struct LayoutAttribute {
  // Splits at every single blank, keeping empty pieces: "10 20" gives two
  // values, "10  20" three (the middle one empty).
  LayoutAttribute(std::string name, const std::string& text);
  LayoutAttribute(std::string name, const char* text);
  // Fixed notation with six decimals: 12 gives "12.000000".
  LayoutAttribute(std::string name, float v);
  // Narrowed to float, so that a double constant is not ambiguous.
  LayoutAttribute(std::string name, double v);
  LayoutAttribute(std::string name, int v);
  LayoutAttribute(std::string name, int a, int b, int c, int d);
  LayoutAttribute(std::string name, float a, float b, float c, float d);

  std::string name;
  std::vector<std::string> values;
};

}  // namespace Flexbox
