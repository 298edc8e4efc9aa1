#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/app/Geometry.h"

// One finger or the mouse pointer while a button is held. `identity` stays the
// same from the touch's beginning to its end and differs between touches that
// are down at the same time.
struct Touch {
  std::uint64_t identity = 0;
  Point location;  // in the view, points
};

// Modifier flags of a key, as bits.
namespace ModifierFlag {
constexpr unsigned capsLock = 0x10000;
constexpr unsigned shift = 0x20000;
constexpr unsigned control = 0x40000;
constexpr unsigned alternate = 0x80000;
constexpr unsigned command = 0x100000;
}  // namespace ModifierFlag

// The texts `Key::charactersIgnoringModifiers` holds for the arrow keys
// (characters of the Unicode private use area, as the function keys have).
namespace KeyInput {
inline const std::string upArrow = "\xEF\x9C\x80";     // U+F700
inline const std::string downArrow = "\xEF\x9C\x81";   // U+F701
inline const std::string leftArrow = "\xEF\x9C\x82";   // U+F702
inline const std::string rightArrow = "\xEF\x9C\x83";  // U+F703
}  // namespace KeyInput

// A hardware key: its keyboard usage code (USB HID page 7, e.g. 42 for
// delete/backspace, 4 for A), its text with and without modifiers (UTF-8),
// and the modifier flags held.
struct Key {
  int keyCode = 0;
  std::string characters;
  std::string charactersIgnoringModifiers;
  unsigned modifierFlags = 0;
};

// A press of a physical button; `key` is empty when the press is no key.
struct Press {
  std::optional<Key> key;
};
