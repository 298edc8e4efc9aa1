/*
 * Writes and reads the archive format. Encoding walks the dictionary in its own iteration order.
 * Decoding uses a Reader that never moves past the end of the bytes, and it rejects anything that
 * is not exactly one archive.
 */
#include "platform/audiounit/StateArchive.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'T', 'F', 'X', 'S'};

// Writes the low four bytes of n, least significant first; for example, 5 becomes 05 00 00 00.
void putLength(std::vector<std::uint8_t>& out, size_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((n >> (8 * i)) & 0xFF));
}

// Reads through the bytes, refusing to go past their end.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  bool length(std::uint32_t& n) {
    // Compares the bytes left against 4 rather than adding to at_, so nothing can overflow. at_
    // never passes size(), so the subtraction cannot wrap.
    if (bytes_.size() - at_ < 4) return false;
    n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 4;
    return true;
  }
  bool take(std::uint32_t n, const std::uint8_t*& begin) {
    if (bytes_.size() - at_ < n) return false;
    begin = bytes_.data() + at_;
    at_ += n;
    return true;
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> StateArchive::encode(const Dictionary& dictionary) {
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  putLength(out, dictionary.size());
  for (const auto& [key, value] : dictionary) {
    putLength(out, key.size());
    out.insert(out.end(), key.begin(), key.end());
    putLength(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

std::optional<Dictionary> StateArchive::decode(const std::vector<std::uint8_t>& bytes) {
  // These 8 bytes cover the magic and the count, so the unchecked take and length calls below
  // cannot fail.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) return std::nullopt;
  Reader reader(bytes);
  const std::uint8_t* skip = nullptr;
  reader.take(4, skip);
  std::uint32_t count = 0;
  reader.length(count);
  Dictionary dictionary;
  // Every entry takes at least 8 bytes, so `count` cannot make this loop run
  // longer than the bytes allow.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t keyLength = 0, valueLength = 0;
    const std::uint8_t* key = nullptr;
    const std::uint8_t* value = nullptr;
    if (!reader.length(keyLength) || !reader.take(keyLength, key) ||
        !reader.length(valueLength) || !reader.take(valueLength, value))
      return std::nullopt;
    std::string name(reinterpret_cast<const char*>(key), keyLength);
    // A repeated key rejects the whole archive instead of keeping either value.
    if (dictionary.count(name) != 0) return std::nullopt;
    dictionary.emplace(std::move(name), std::vector<std::uint8_t>(value, value + valueLength));
  }
  // Trailing bytes after the last entry also reject the archive.
  if (!reader.atEnd()) return std::nullopt;
  return dictionary;
}
