#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

// Font bytes placed flush against a wide inaccessible region, after them or
// before them. The rasteriser is a prebuilt library that AddressSanitizer does
// not see into; with the guard any read outside the bytes faults, in our code
// or in the library.
class GuardedBytes {
 public:
  GuardedBytes(const std::vector<unsigned char>& bytes, bool guardAfter) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    dataPages = (bytes.size() + page - 1) / page * page;
    if (dataPages == 0) dataPages = page;
    total = dataPages + 2 * kGuard;
    base = static_cast<unsigned char*>(
        mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    EXPECT_NE(base, MAP_FAILED);
    mprotect(base + kGuard, dataPages, PROT_READ | PROT_WRITE);
    data = guardAfter ? base + kGuard + dataPages - bytes.size() : base + kGuard;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    size = bytes.size();
  }
  ~GuardedBytes() { munmap(base, total); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  unsigned char* data = nullptr;
  size_t size = 0;

 private:
  static constexpr size_t kGuard = size_t(64) << 20;
  unsigned char* base = nullptr;
  size_t dataPages = 0, total = 0;
};
