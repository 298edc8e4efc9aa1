/*
 * Tests that StateArchive::encode and decode round-trip a Dictionary of byte vectors, including an
 * empty value and an empty dictionary. They also check that decode returns an empty optional for
 * every proper prefix of a valid encoding, for trailing bytes, for a foreign header, for counts or
 * lengths larger than the bytes that remain, and for a repeated key.
 */
#include "platform/audiounit/StateArchive.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

Dictionary sample() {
  // Three entries, one with an empty value, so the round trip covers zero-length values as well as
  // text.
  return {{"data", bytes("{\"name\":\"x\"}")}, {"type", bytes("aufx")}, {"empty", {}}};
}

}  // namespace

TEST(StateArchive, RoundTripKeepsEveryEntry) {
  const auto decoded = StateArchive::decode(StateArchive::encode(sample()));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, sample());
  EXPECT_EQ(StateArchive::decode(StateArchive::encode({})), Dictionary{});
}

TEST(StateArchive, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> whole = StateArchive::encode(sample());
  // Tries every prefix from 0 to size - 1 bytes, so each field boundary gets cut at least once;
  // the whole encoding is checked by the round-trip test instead.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
    EXPECT_FALSE(StateArchive::decode(part).has_value()) << "prefix of " << n << " bytes";
  }
}

TEST(StateArchive, RefusesForeignAndInconsistentBytes) {
  std::vector<std::uint8_t> extra = StateArchive::encode(sample());
  // A single extra byte after a valid archive must be refused, so decode has to consume its input
  // exactly.
  extra.push_back(0);
  // Magic, then a count far beyond what the bytes hold.
  const std::vector<std::uint8_t> hugeCount = {'T', 'F', 'X', 'S', 0xFF, 0xFF, 0xFF, 0xFF};
  // One entry whose key length points past the end.
  const std::vector<std::uint8_t> longKey = {'T', 'F', 'X', 'S', 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF};
  // The same key twice.
  const std::vector<std::uint8_t> twice = {'T', 'F', 'X', 'S', 2, 0, 0, 0, 1, 0, 0, 0, 'k', 0, 0,
                                           0, 0, 1, 0, 0, 0, 'k', 0, 0, 0, 0};
  // The inline archives are laid out as the four magic bytes, a four-byte little-endian entry
  // count, then for each entry a four-byte key length, the key and a four-byte value length;
  // `twice` is two entries with key k and empty values.
  for (const auto& bad : {bytes("RIFF0000"), extra, hugeCount, longKey, twice})
    EXPECT_FALSE(StateArchive::decode(bad).has_value());
}
