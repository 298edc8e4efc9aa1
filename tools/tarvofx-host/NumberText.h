#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

// A number given as text on the command line, read whole and locale-free:
// a sign ("+" or "-") and the digits, no spaces, no trailing characters
// ("0.5x", " 0.5" and "0,5" are not numbers; a decimal comma is a mistake
// whatever the user's locale). What is not a value the program can use is
// told apart, so a message can say what it is: floating-point text that is
// NaN or infinite, a number too large for T (for a whole number, also a
// negative one where T has no sign: out of range), and one too close to
// zero for T to hold as a normal number (1e-400, or 1e-40 for a float).
// `value` is set only for `ok`.
enum class NumberText { ok, notANumber, outOfRange, tooLarge, tooSmall, nan, infinite };

template <typename T>
NumberText readNumber(const std::string& whole, T& value, int base = 10) {
  // "+0.5" is 0.5; "+-1" and "++1" are no numbers.
  const std::string text = whole.size() > 1 && whole[0] == '+' && whole[1] != '-' && whole[1] != '+'
                               ? whole.substr(1)
                               : whole;
  const char* end = text.data() + text.size();
  T read {};
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>)
    r = std::from_chars(text.data(), end, read);
  else
    r = std::from_chars(text.data(), end, read, base);
  if (text.empty() || r.ptr != end || r.ec == std::errc::invalid_argument) {
    // "-1" for an unsigned number is a number out of its range.
    long long negative = 0;
    if constexpr (std::is_unsigned_v<T>)
      if (text[0] == '-' && readNumber(text, negative, base) == NumberText::ok) return NumberText::outOfRange;
    return NumberText::notANumber;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (r.ec != std::errc()) {
      // Too large or too small: the same text read wider tells which; past
      // even that, the sign of its exponent.
      long double wide = 0;
      const auto w = std::from_chars(text.data(), end, wide);
      if (w.ec == std::errc()) return std::fabs(wide) < 1 ? NumberText::tooSmall : NumberText::tooLarge;
      const auto e = text.find_first_of("eE");
      return e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-' ? NumberText::tooSmall
                                                                                 : NumberText::tooLarge;
    }
    if (std::isnan(read)) return NumberText::nan;
    if (std::isinf(read)) return NumberText::infinite;
    if (std::fpclassify(read) == FP_SUBNORMAL) return NumberText::tooSmall;
  } else if (r.ec != std::errc()) {
    return NumberText::outOfRange;
  }
  value = read;
  return NumberText::ok;
}

// What to say of text that is not a number: "\"0,5\" is not a number".
template <typename T>
std::string notANumber(const std::string& text) {
  return "\"" + text + "\" is not a " + (std::is_integral_v<T> ? "whole number" : "number");
}

// What is wrong with text readNumber() did not take, as a value of the kind
// T: "\"nan\" is NaN, not a number". Empty for a number that is only out of
// the range T holds: that is said with the range the value must be in.
template <typename T>
std::string numberMistake(const std::string& text, NumberText read) {
  const std::string quoted = "\"" + text + "\"";
  switch (read) {
    case NumberText::notANumber: return notANumber<T>(text);
    case NumberText::nan: return quoted + " is NaN, not a number";
    case NumberText::infinite: return quoted + " is infinite";
    case NumberText::tooLarge: return quoted + " is too large for a number";
    case NumberText::tooSmall: return quoted + " is too close to zero for a number (zero is 0)";
    case NumberText::ok:
    case NumberText::outOfRange: break;
  }
  return {};
}

template <typename T>
bool parseNumber(const std::string& text, T& value, int base = 10) {
  return readNumber(text, value, base) == NumberText::ok;
}
