#pragma once

#include <cstdint>
#include <vector>

// One MIDI event. Channel messages keep the type in `status` (channel bits
// cleared) and the channel 1..16 in `channel`; system messages keep the whole
// status byte and channel 0.
struct MidiMessage {
  int status = 0;
  int channel = 0;
  int note = 0;
  // Second data byte (velocity, pressure, controller value); the only data
  // byte of 0xC0/0xD0; the 14-bit value of 0xE0 and 0xF2.
  int value = 0;
  // The complete system-exclusive message (0xF0 included) when status is 0xF0.
  std::vector<std::uint8_t> bytes;

  MidiMessage() = default;
  // Bytes from a host are outside input: data bytes beyond `length` read as 0.
  MidiMessage(const std::uint8_t* data, int length);

  void setFromBytes(const std::uint8_t* data, int length);
  std::vector<std::uint8_t> toBytes() const;
};

class MidiListener {
 public:
  virtual ~MidiListener() = default;
  virtual void midiReceived(const MidiMessage& message) = 0;
};

// One entry of a plug-in's MIDI output queue.
struct MidiOutEvent {
  MidiMessage message;
  int frameOffset = 0;
  std::uint8_t cable = 0;
};
