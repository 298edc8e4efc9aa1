/*
 * Parses raw MIDI bytes into a MidiMessage and writes them back out. setFromBytes splits the
 * status byte into type and channel, then fills note and value according to the type. toBytes
 * rebuilds the status byte and emits the data bytes for the same types. A system-exclusive message
 * is returned as the bytes stored for it.
 */
#include "framework/core/MidiMessage.h"

MidiMessage::MidiMessage(const std::uint8_t* data, int length) { setFromBytes(data, length); }

void MidiMessage::setFromBytes(const std::uint8_t* data, int length) {
  status = 0;
  channel = 0;
  bytes.clear();
  if (data == nullptr || length <= 0) return;
  // Missing data bytes of a short message read as 0 instead of past the end.
  auto at = [&](int i) -> int { return i < length ? data[i] : 0; };
  const int b0 = data[0];
  // System status bytes above 0xF0 are kept whole with channel 0. For a channel message, 0x93
  // becomes status 0x90 with channel 4.
  if (b0 > 0xF0) {
    status = b0;
  } else if (b0 == 0xF0) {
    status = 0xF0;
    bytes.assign(data, data + length);
  } else {
    status = b0 & 0xF0;
    channel = (b0 & 0x0F) + 1;
  }
  switch (status) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
      note = at(1);
      value = at(2);
      break;
    case 0xC0:
    case 0xD0:
      value = at(1);
      break;
    case 0xE0:
    case 0xF2:
      // The low 7 bits come first: bytes 0x00 and 0x40 give 0 + 128 * 64 = 8192.
      value = at(1) + 128 * at(2);
      break;
    default:
      break;
  }
}

std::vector<std::uint8_t> MidiMessage::toBytes() const {
  if (status == 0xF0) return bytes;
  std::vector<std::uint8_t> out;
  // Status 0x90 with channel 4 restores the byte 0x93.
  const int first = status < 0xF0 ? status + channel - 1 : status;
  out.push_back(static_cast<std::uint8_t>(first & 0xFF));
  switch (status) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
      out.push_back(static_cast<std::uint8_t>(note & 0xFF));
      out.push_back(static_cast<std::uint8_t>(value & 0xFF));
      break;
    case 0xC0:
    case 0xD0:
      out.push_back(static_cast<std::uint8_t>(value & 0xFF));
      break;
    case 0xE0:
    case 0xF2:
      // Splits the 14-bit value back into two 7-bit bytes: 8192 gives 0x00, then 0x40.
      out.push_back(static_cast<std::uint8_t>(value & 0x7F));
      out.push_back(static_cast<std::uint8_t>((value >> 7) & 0x7F));
      break;
    default:
      break;
  }
  return out;
}
