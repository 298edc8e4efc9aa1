#pragma once

#include <cstdint>
#include <string>

namespace textatlas {

// A view of part of a font, read big-endian. Callers check `has` before each
// read; the readers themselves do not.
struct FontSpan {
  const unsigned char* p = nullptr;
  uint64_t size = 0;

  bool has(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
  // The part at `offset`, empty when it starts outside.
  FontSpan from(uint64_t offset) const {
    return offset <= size ? FontSpan{p + offset, size - offset} : FontSpan{p, 0};
  }
  uint32_t u8(uint64_t o) const { return p[o]; }
  uint32_t u16(uint64_t o) const { return uint32_t(p[o]) << 8 | p[o + 1]; }
  int32_t s16(uint64_t o) const { return int16_t(u16(o)); }
  uint32_t u32(uint64_t o) const { return u16(o) << 16 | u16(o + 2); }
  uint32_t uN(uint64_t o, uint32_t n) const {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v = v << 8 | p[o + i];
    return v;
  }
};

// Records why a check failed and returns false, so checks read
// `return fail("reason")`.
struct FontFail {
  std::string& why;
  bool operator()(const char* reason) const {
    why = reason;
    return false;
  }
};

}  // namespace textatlas
