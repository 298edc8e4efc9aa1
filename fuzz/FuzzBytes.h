// Reads typed values off the front of a fuzz input. Past the end every read
// gives zero (or an empty span), so a target never has to check lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzing {

class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

  std::size_t remaining() const { return size_ - at_; }
  bool empty() const { return at_ >= size_; }

  std::uint8_t u8() {
    std::uint8_t v = 0;
    take(&v, 1);
    return v;
  }
  std::uint16_t u16() {
    std::uint16_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    take(&v, sizeof v);
    return v;
  }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  // Any bit pattern: NaN, infinities and denormals included.
  float anyFloat() {
    float v = 0;
    take(&v, sizeof v);
    return v;
  }
  // A whole number in 0..count-1 (0 when count is 0).
  std::uint32_t below(std::uint32_t count) { return count == 0 ? 0 : u32() % count; }
  // Up to `n` bytes.
  std::vector<std::uint8_t> bytes(std::size_t n) {
    if (n > remaining()) n = remaining();
    std::vector<std::uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }
  std::vector<std::uint8_t> rest() { return bytes(remaining()); }

 private:
  void take(void* out, std::size_t n) {
    const std::size_t have = n < remaining() ? n : remaining();
    if (have > 0) std::memcpy(out, data_ + at_, have);
    at_ += have;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace fuzzing
