#include "engine/effects/LineMemory.h"

#include "engine/effects/MemoryTouch.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// From this size on a block is mapped on its own.
constexpr size_t kMapBytes = size_t{64} << 10;
}  // namespace

LineMemory::LineMemory(size_t n) : count(n) {
  const size_t bytes = (n == 0 ? 1 : n) * sizeof(float);
  if (bytes >= kMapBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p != MAP_FAILED) {
      values = static_cast<float*>(p);
      mapped = true;
      return;
    }
  }
  // Too small to map, or the mapping was refused: zeroed heap memory, every
  // page written once here so that none is first touched while playing.
  void* p = std::calloc(n == 0 ? 1 : n, sizeof(float));
  if (p == nullptr) throw std::bad_alloc();
  values = static_cast<float*>(p);
  if (bytes >= kMapBytes) std::memset(values, 0, bytes);
}

LineMemory::~LineMemory() {
  if (mapped)
    munmap(values, (count == 0 ? 1 : count) * sizeof(float));
  else
    std::free(values);
}

void LineMemory::clear() { std::memset(values, 0, count * sizeof(float)); }

void LineMemory::touch() { memorytouch::touchPages(values, count * sizeof(float)); }
