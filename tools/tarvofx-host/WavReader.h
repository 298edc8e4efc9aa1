#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tarvofx-host/WavFormat.h"

// Reads the samples of a WAV file (RIFF or RF64) block by block, so memory
// does not grow with the file: 16-bit and 24-bit integer and 32-bit float
// samples, plain or extensible format chunk, 1 to WavFormat::kMaxChannels
// channels. Files are outside input: every chunk length is checked against
// the bytes there are, a truncated data chunk keeps the whole frames it has,
// and float samples that are not finite numbers read as 0. A data chunk
// whose size was never set (0 or 0xFFFFFFFF) holds the rest of the file;
// a size of 0 with another chunk right behind it is an empty data chunk.
class WavReader {
 public:
  WavReader() = default;
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  // A regular file only: directories, devices and pipes are refused. False
  // with `error` set (one line naming the fault) when it cannot be read.
  bool open(const std::string& path, std::string& error);
  // Bytes in memory, which must outlive the reader.
  bool openMemory(const std::uint8_t* data, std::size_t size, std::string& error);

  const WavFormat& format() const { return format_; }
  // Whole frames in the data chunk, and those not read yet.
  std::uint64_t frames() const { return frames_; }
  std::uint64_t framesLeft() const { return frames_ - position_; }
  // What was odd about a file that opened (a data chunk shorter than its
  // header says, or one whose size was never set), else empty.
  const std::string& warning() const { return warning_; }

  // Reads up to `count` frames, one buffer per channel (each with room for
  // `count` samples); `got` is the number read, 0 at the end. False with
  // `error` set when the file cannot be read. Allocates only when `count`
  // exceeds every earlier count.
  bool read(float* const* channels, std::size_t count, std::size_t& got, std::string& error);

 private:
  bool parseHeader(std::string& error);
  bool parseFormat(const std::uint8_t* body, std::uint64_t size, std::string& error);
  // Reads `size` bytes at `offset`; answers how many there were.
  std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size);

  int fd_ = -1;
  const std::uint8_t* memory_ = nullptr;
  std::uint64_t size_ = 0;  // bytes in the file
  bool readFailed_ = false;
  int readErrno_ = 0;

  WavFormat format_;
  std::uint64_t dataStart_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t position_ = 0;
  std::vector<std::uint8_t> raw_;
  std::string warning_;
};
