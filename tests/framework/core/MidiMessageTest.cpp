#include "framework/core/MidiMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Parses from a heap copy of exactly `bytes.size()` bytes, so the address
// sanitizer reports any read past the end.
MidiMessage parse(const Bytes& bytes) {
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return MidiMessage(exact.get(), static_cast<int>(bytes.size()));
}

struct Case {
  Bytes in;
  int status;
  int channel;
  int note;
  int value;
};

}  // namespace

TEST(MidiMessage, ParsesAndWritesBackEveryKind) {
  const Case cases[] = {
      {{0x93, 0x3C, 0x64}, 0x90, 4, 60, 100},  // note on, channel 4
      {{0x80, 0x40, 0x00}, 0x80, 1, 64, 0},    // note off
      {{0xAF, 0x01, 0x7F}, 0xA0, 16, 1, 127},  // poly pressure, channel 16
      {{0xB2, 0x07, 0x50}, 0xB0, 3, 7, 80},    // control change
      {{0xC5, 0x07}, 0xC0, 6, 0, 7},           // program change
      {{0xD0, 0x33}, 0xD0, 1, 0, 0x33},        // channel pressure
      {{0xE0, 0x00, 0x40}, 0xE0, 1, 0, 8192},  // pitch bend centre
      {{0xE1, 0x7F, 0x7F}, 0xE0, 2, 0, 16383},
      {{0xF2, 0x10, 0x02}, 0xF2, 0, 0, 272},  // song position
      {{0xF8}, 0xF8, 0, 0, 0},                // clock
      {{0xFF}, 0xFF, 0, 0, 0},                // reset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status byte " << std::hex << int(c.in[0]));
    const MidiMessage m = parse(c.in);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.channel, c.channel);
    EXPECT_EQ(m.note, c.note);
    EXPECT_EQ(m.value, c.value);
    EXPECT_TRUE(m.bytes.empty());
    EXPECT_EQ(m.toBytes(), c.in);
  }
}

TEST(MidiMessage, SystemExclusiveKeepsTheWholeMessage) {
  const Bytes sysex = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  const MidiMessage m = parse(sysex);
  EXPECT_EQ(m.status, 0xF0);
  EXPECT_EQ(m.channel, 0);
  EXPECT_EQ(m.bytes, sysex);
  EXPECT_EQ(m.toBytes(), sysex);
}

TEST(MidiMessage, BuiltFromFieldsLikeTheKeyboard) {
  MidiMessage on;
  on.status = 0x90;
  on.channel = 1;
  on.note = 61;
  on.value = 100;
  EXPECT_EQ(on.toBytes(), (Bytes{0x90, 61, 100}));
  MidiMessage off = on;
  off.status = 0x80;
  off.value = 0;
  EXPECT_EQ(off.toBytes(), (Bytes{0x80, 61, 0}));
  // Data bytes are the low bits of the fields; a 14-bit value is split in two.
  MidiMessage bend;
  bend.status = 0xE0;
  bend.channel = 16;
  bend.value = 300;
  EXPECT_EQ(bend.toBytes(), (Bytes{0xEF, 300 & 0x7F, 300 >> 7}));
}

// Bytes from a host are outside input: a length shorter than the kind needs
// (or zero, or no data at all) must never read past what was given.
TEST(MidiMessage, ShortInputNeverReadsPastTheBuffer) {
  struct Short {
    Bytes in;
    int status;
    int channel;
    int note;
    int value;
  };
  const Short cases[] = {
      {{0x93}, 0x90, 4, 0, 0},
      {{0x93, 0x3C}, 0x90, 4, 60, 0},
      {{0xB0, 0x07}, 0xB0, 1, 7, 0},
      {{0xC5}, 0xC0, 6, 0, 0},
      {{0xD2}, 0xD0, 3, 0, 0},
      {{0xE0}, 0xE0, 1, 0, 0},
      {{0xE0, 0x05}, 0xE0, 1, 0, 5},
      {{0xF2}, 0xF2, 0, 0, 0},
      {{0xF2, 0x10}, 0xF2, 0, 0, 16},
  };
  for (const Short& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.in.size() << " status byte " << std::hex
                                      << int(c.in[0]));
    const MidiMessage m = parse(c.in);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.channel, c.channel);
    EXPECT_EQ(m.note, c.note);
    EXPECT_EQ(m.value, c.value);
  }
  const MidiMessage shortSysex = parse({0xF0});
  EXPECT_EQ(shortSysex.bytes, (Bytes{0xF0}));

  const std::uint8_t noteOn[] = {0x90, 0x40, 0x40};
  for (int length : {0, -1, -100}) {
    const MidiMessage m(noteOn, length);
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.channel, 0);
    EXPECT_TRUE(m.bytes.empty());
  }
  const MidiMessage none(nullptr, 3);
  EXPECT_EQ(none.status, 0);
}

TEST(MidiMessage, ReparsingReplacesTheEarlierMessage) {
  MidiMessage m = parse({0xF0, 0x01, 0xF7});
  const std::uint8_t clock[] = {0xF8};
  m.setFromBytes(clock, 1);
  EXPECT_EQ(m.status, 0xF8);
  EXPECT_TRUE(m.bytes.empty());
  EXPECT_EQ(m.toBytes(), (Bytes{0xF8}));
  const std::uint8_t cc[] = {0xB4, 0x0A, 0x20};
  m.setFromBytes(cc, 3);
  EXPECT_EQ(m.status, 0xB0);
  EXPECT_EQ(m.channel, 5);
  EXPECT_EQ(m.toBytes(), (Bytes{0xB4, 0x0A, 0x20}));
}
