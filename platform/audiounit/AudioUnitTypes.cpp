/*
 * Turns a packed code back into text, for example 'aufx'; any unprintable byte shows as '?'.
 */
#include "platform/audiounit/AudioUnitTypes.h"

std::string fourCharText(std::uint32_t code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>((code >> (24 - 8 * i)) & 0xFF);
    text[static_cast<size_t>(i)] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  return text;
}
