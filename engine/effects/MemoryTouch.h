#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <link.h>
#endif

// Main thread, while the audio is stopped: makes the process touch every page
// of a block of memory once. On a virtual machine the first touch of a page
// through the program's own addresses can cost microseconds even when the
// system has already made the page present and zeroed it; touched here, at
// activation, that cost never falls on the audio thread's first blocks.
// touchPages and touchOwnCode only read (a byte of each page, each cache
// line of code): they are used on the effects' lines and recordings, which
// the editor may be reading at the time, and nothing they do may change what
// it sees. touchCapacity writes: see there.
namespace memorytouch {

inline constexpr std::size_t kPage = 4096;
inline constexpr std::size_t kLine = 64;

inline void touchPages(const void* memory, std::size_t bytes) {
  if (memory == nullptr || bytes == 0) return;
  const auto* p = static_cast<const volatile unsigned char*>(memory);
  unsigned char sum = 0;
  for (std::size_t i = 0; i < bytes; i += kPage) sum = static_cast<unsigned char>(sum + p[i]);
  sum = static_cast<unsigned char>(sum + p[bytes - 1]);
  static_cast<void>(sum);
}

// A vector's whole reserved capacity, its samples kept. It writes: the
// vector is grown into its capacity, which fills the elements past its size
// with zeros, and shrunk back (those elements are not part of it, and are
// written anew whenever it grows). For buffers only the audio thread reads
// (the engine's work buffers), never for memory another thread may read.
template <class T>
void touchCapacity(std::vector<T>& v) {
  const std::size_t size = v.size();
  v.resize(v.capacity());
  v.resize(size);
}

// Reads every cache line of the executable code of the program or library
// this function is part of (the engine's processing included), so that the
// first block's first run of that code meets pages already touched and
// finds the code in the shared cache. Nothing where the system cannot list
// the loaded code (dl_iterate_phdr).
inline void touchOwnCode() {
#if defined(__linux__)
  struct Search {
    std::uintptr_t self;
    volatile unsigned char sink;
  } search{reinterpret_cast<std::uintptr_t>(&touchOwnCode), 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        bool mine = false;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& h = info->dlpi_phdr[i];
          const std::uintptr_t start = info->dlpi_addr + h.p_vaddr;
          if (h.p_type == PT_LOAD && (h.p_flags & PF_X) && s->self >= start &&
              s->self < start + h.p_memsz)
            mine = true;
        }
        if (!mine) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& h = info->dlpi_phdr[i];
          if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
          const auto* p = reinterpret_cast<const volatile unsigned char*>(info->dlpi_addr + h.p_vaddr);
          unsigned char sum = 0;
          for (std::size_t k = 0; k < h.p_memsz; k += kLine) sum = static_cast<unsigned char>(sum + p[k]);
          s->sink = sum;
        }
        return 1;
      },
      &search);
#endif
}

}  // namespace memorytouch
