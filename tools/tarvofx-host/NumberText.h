#pragma once

#include <charconv>
#include <string>
#include <type_traits>

// A number given as text on the command line, read whole and locale-free:
// no sign but "-", no spaces, no trailing characters ("0.5x", " 0.5" and
// "0,5" are not numbers). Floating-point text may be "nan" or "inf"; the
// caller checks the range.
enum class NumberText { ok, notANumber, outOfRange };

template <typename T>
NumberText readNumber(const std::string& text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>)
    r = std::from_chars(text.data(), end, value);
  else
    r = std::from_chars(text.data(), end, value, base);
  if (text.empty() || r.ptr != end || r.ec == std::errc::invalid_argument) return NumberText::notANumber;
  return r.ec == std::errc() ? NumberText::ok : NumberText::outOfRange;
}

template <typename T>
bool parseNumber(const std::string& text, T& value, int base = 10) {
  return readNumber(text, value, base) == NumberText::ok;
}
