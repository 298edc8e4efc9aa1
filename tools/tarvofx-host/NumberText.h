#pragma once

#include <charconv>
#include <string>
#include <type_traits>

// A number given as text on the command line, read whole and locale-free:
// no sign but "-", no spaces, no trailing characters ("0.5x", " 0.5" and
// "0,5" are not numbers; a decimal comma is a mistake whatever the user's
// locale). Floating-point text may be "nan" or "inf", which the caller's
// range check refuses; a number beyond what T holds is out of range, and
// `value` is then left as it was.
enum class NumberText { ok, notANumber, outOfRange };

template <typename T>
NumberText readNumber(const std::string& text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>)
    r = std::from_chars(text.data(), end, value);
  else
    r = std::from_chars(text.data(), end, value, base);
  if (text.empty() || r.ptr != end || r.ec == std::errc::invalid_argument) {
    // "-1" for an unsigned number is a number out of its range.
    long long negative = 0;
    if constexpr (std::is_unsigned_v<T>)
      if (text[0] == '-' && readNumber(text, negative, base) == NumberText::ok) return NumberText::outOfRange;
    return NumberText::notANumber;
  }
  return r.ec == std::errc() ? NumberText::ok : NumberText::outOfRange;
}

// What to say of text that is not a number: "\"0,5\" is not a number".
template <typename T>
std::string notANumber(const std::string& text) {
  return "\"" + text + "\" is not a " + (std::is_integral_v<T> ? "whole number" : "number");
}

template <typename T>
bool parseNumber(const std::string& text, T& value, int base = 10) {
  return readNumber(text, value, base) == NumberText::ok;
}
