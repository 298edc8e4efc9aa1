#pragma once

#include <cstddef>
#include <vector>

// Main thread, while the audio is stopped: makes the process touch every page
// of a block of memory once, by reading a byte of each page and writing it
// back unchanged. On a virtual machine the first touch of a page through
// the program's own addresses can cost microseconds even when the system
// has already made the page present and zeroed it; touched here, at
// activation, that cost never falls on the audio thread's first blocks.
namespace memorytouch {

inline constexpr std::size_t kPage = 4096;

inline void touchPages(void* memory, std::size_t bytes) {
  if (memory == nullptr || bytes == 0) return;
  auto* p = static_cast<volatile unsigned char*>(memory);
  for (std::size_t i = 0; i < bytes; i += kPage) p[i] = p[i];
  p[bytes - 1] = p[bytes - 1];
}

// A vector's whole reserved capacity, its samples kept: grown into the
// capacity and back (the elements past its size are not part of it, and are
// written anew whenever it grows).
template <class T>
void touchCapacity(std::vector<T>& v) {
  const std::size_t size = v.size();
  v.resize(v.capacity());
  v.resize(size);
}

}  // namespace memorytouch
