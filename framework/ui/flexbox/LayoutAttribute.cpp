/*
 * Turns numbers and text into the value strings of one attribute. Text is split at blanks, and
 * numbers are written as decimal text that LayoutNodeCreator's locale-free reader takes back.
 */
#include "framework/ui/flexbox/LayoutAttribute.h"

#include <charconv>
#include <utility>

#include "framework/core/Helpers.h"

namespace Flexbox {

namespace {

// Six decimals in fixed notation, as "%f" writes them in the C locale; the
// host's locale (which may use a comma) never changes the text.
std::string fixed(float v) {
  // The largest float needs 47 characters: a sign, 39 integer digits, the point and six decimals.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(v),
                                          std::chars_format::fixed, 6);
  return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

}  // namespace

LayoutAttribute::LayoutAttribute(std::string n, const std::string& text)
    : name(std::move(n)), values(split(text, " ", false, false)) {}

LayoutAttribute::LayoutAttribute(std::string n, const char* text)
    : LayoutAttribute(std::move(n), std::string(text != nullptr ? text : "")) {}

LayoutAttribute::LayoutAttribute(std::string n, float v) : name(std::move(n)), values{fixed(v)} {}

LayoutAttribute::LayoutAttribute(std::string n, double v) : LayoutAttribute(std::move(n), static_cast<float>(v)) {}

// Integers get no decimals: 12 gives "12", which is still read as 12 points.
LayoutAttribute::LayoutAttribute(std::string n, int v) : name(std::move(n)), values{std::to_string(v)} {}

// The four values keep their order, which "margin" and "padding" read as top, right, bottom, left.
LayoutAttribute::LayoutAttribute(std::string n, int a, int b, int c, int d)
    : name(std::move(n)),
      values{std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d)} {}

LayoutAttribute::LayoutAttribute(std::string n, float a, float b, float c, float d)
    : name(std::move(n)),
      values{fixed(a), fixed(b), fixed(c), fixed(d)} {}

}  // namespace Flexbox
