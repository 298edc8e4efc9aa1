/*
 * Maps characters one by one, so "Gain 2" becomes gain_2, and the result keeps the name's length
 * unless it needs a leading '_'.
 */
#include "platform/audiounit/PortSymbol.h"

std::string lv2PortSymbol(const std::string& name) {
  std::string symbol;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z')
      symbol += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      symbol += c;
    else
      symbol += '_';
  }
  // "9 lives" becomes _9_lives, and an empty name becomes "_".
  if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9')) symbol = "_" + symbol;
  return symbol;
}
