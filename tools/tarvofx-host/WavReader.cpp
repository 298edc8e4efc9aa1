/*
 * Reads WAV and RF64 sound, either from a file descriptor or from a caller's byte buffer. open()
 * or openMemory() sets the source and its size, then parseHeader() walks the chunks to find the
 * format and the samples, recording format_, dataStart_, frames_ and any warning_. read() then
 * converts successive blocks from dataStart_ onwards into one float array per channel, advancing
 * position_. Every byte passes through readAt(), which records a failing read in readFailed_ and
 * readErrno_ so later messages give the system's reason.
 */
#include "tools/tarvofx-host/WavReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/tarvofx-host/OwnDescriptor.h"

namespace {

// Chunk headers read before giving up on finding the format and the
// samples (bytes of headers, not of the chunks skipped): a file of nothing
// but empty chunks is refused after this many.
constexpr std::uint64_t kMaxHeaderBytes = 1 << 20;

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  // p[3] is widened to 32 bits unsigned before its shift, so its top bit never lands in the sign
  // bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const std::uint8_t* p) {
  return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}
bool is(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Whether 8 bytes read as a chunk header: a printable four-letter name and a
// length that fits in the `available` bytes after it.
bool looksLikeChunk(const std::uint8_t* p, std::uint64_t available) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  // Only the length is checked against the room left, not its pad byte.
  return u32(p + 4) <= available;
}

std::string fileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Sample conversion, one loop per encoding and channel layout, so the
// compiler keeps each one simple (and vectorised where it can).
inline float pcm16(const std::uint8_t* p) {
  // The cast to int16 makes the code signed: 0x8000 reads as -32768, giving -1.0, and 0x7FFF gives
  // 32767/32768.
  return static_cast<float>(static_cast<std::int16_t>(u16(p))) * (1.0f / WavFormat::kScale16);
}
inline float pcm24(const std::uint8_t* p) {
  // The three bytes fill the top of a 32-bit word and the signed shift by 8 brings the sign down:
  // bytes 00 00 80 make 0x80000000, then -8388608, giving -1.0.
  const auto code = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                              (static_cast<std::uint32_t>(p[1]) << 16) |
                                              (static_cast<std::uint32_t>(p[2]) << 24)) >>
                    8;
  return static_cast<float>(code) * (1.0f / WavFormat::kScale24);
}
inline float float32(const std::uint8_t* p) {
  const std::uint32_t raw = u32(p);
  float f;
  std::memcpy(&f, &raw, 4);
  // NaN and infinity become silence.
  return std::isfinite(f) ? f : 0.0f;
}

template <float (*Sample)(const std::uint8_t*), std::size_t Width>
void deinterleave(const std::uint8_t* raw, std::size_t frames, std::uint32_t channels,
                  float* const* out) {
  // Mono and stereo get their own loops; any other count takes the general one.
  if (channels == 1) {
    float* o = out[0];
    for (std::size_t i = 0; i < frames; ++i) o[i] = Sample(raw + i * Width);
  } else if (channels == 2) {
    float* l = out[0];
    float* r = out[1];
    for (std::size_t i = 0; i < frames; ++i) {
      l[i] = Sample(raw + 2 * i * Width);
      r[i] = Sample(raw + (2 * i + 1) * Width);
    }
  } else {
    for (std::size_t i = 0; i < frames; ++i)
      for (std::uint32_t c = 0; c < channels; ++c)
        out[c][i] = Sample(raw + (i * channels + c) * Width);
  }
}

}  // namespace

WavReader::~WavReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool WavReader::open(const std::string& path, std::string& error) {
  // /dev/stdin and the like: the descriptor's file, as the program was given it.
  const int fd = OwnDescriptor::openForReading(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // When fstat() fails, st stays zeroed and fileKind() answers "not a regular file".
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + " is " + fileKind(st.st_mode) + ", not a WAV file";
    ::close(fd);
    return false;
  }
  // Reads of a regular file never block; the flag only kept open() from
  // waiting on a pipe.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  if (!parseHeader(error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Only the pointer is kept, so the bytes must stay alive while the reader reads from them.
bool WavReader::openMemory(const std::uint8_t* data, std::size_t size, std::string& error) {
  memory_ = data;
  size_ = size;
  return parseHeader(error);
}

std::size_t WavReader::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) {
  if (offset >= size_) return 0;
  // Reads are clipped to the source's size, so a read at or past its end gives 0 bytes.
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
  if (memory_ != nullptr) {
    std::memcpy(into, memory_ + offset, size);
    return size;
  }
  std::size_t done = 0;
  while (done < size) {
    // pread() at an absolute offset, so no file position is shared between calls.
    const ssize_t n = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A failure is recorded and ends the loop; an end of file also ends it, with a short count but
    // no error.
    if (n < 0) {
      readFailed_ = true;
      readErrno_ = errno;
    }
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool WavReader::parseHeader(std::string& error) {
  std::uint8_t head[12];
  // The first 12 bytes must hold "RIFF" or "RF64", then "WAVE" at byte 8.
  if (readAt(0, head, 12) != 12 || !(is(head, "RIFF") || is(head, "RF64")) ||
      !is(head + 8, "WAVE")) {
    error = readFailed_ ? std::string("cannot read the file: ") + std::strerror(readErrno_)
                        : "not a WAV file";
    return false;
  }
  const bool rf64 = is(head, "RF64");
  bool haveFormat = false, haveData = false, haveDs64 = false;
  std::uint64_t ds64DataSize = 0, dataSize = 0;
  std::uint64_t at = 12;
  std::uint64_t declaredData = 0;
  bool sizeUnset = false;
  warning_.clear();
  std::uint64_t chunk = 0;
  // At most 131072 chunk headers are read (8 bytes each within 1 MiB), and the walk stops once
  // both the format and the data are found, so chunks after them are never read.
  for (; chunk * 8 < kMaxHeaderBytes && !(haveFormat && haveData); ++chunk) {
    // Positions stay below the file size, so none of this wraps.
    if (size_ - at < 8) break;
    std::uint8_t header[8];
    if (readAt(at, header, 8) != 8) break;
    const std::uint64_t body = at + 8;
    const std::uint64_t available = size_ - body;
    std::uint64_t size = u32(header + 4);
    // A ds64 chunk counts only as the first chunk of an RF64 file; its 64-bit value at bytes 8 to
    // 15 is taken as the data size.
    if (is(header, "ds64") && rf64 && chunk == 0) {
      std::uint8_t ds64[24];
      if (size < 24 || size > available || readAt(body, ds64, 24) != 24) {
        error = "damaged ds64 chunk";
        return false;
      }
      ds64DataSize = u64(ds64 + 8);
      haveDs64 = true;
    } else if (is(header, "fmt ") && !haveFormat) {
      std::uint8_t fmt[40] = {};
      if (size < 16 || size > available ||
          readAt(body, fmt, static_cast<std::size_t>(std::min<std::uint64_t>(size, 40))) !=
              std::min<std::uint64_t>(size, 40)) {
        error = "damaged format chunk";
        return false;
      }
      if (!parseFormat(fmt, size, error)) return false;
      haveFormat = true;
    } else if (is(header, "data") && !haveData) {
      if (rf64 && size == 0xFFFFFFFFu && haveDs64) size = ds64DataSize;
      // A writer that never came back to set the size (a stream, a crash)
      // leaves 0 or all ones: the samples are whatever follows. A 0 with
      // another chunk right behind it is an empty data chunk.
      std::uint8_t next[8];
      // A size of 0 followed by 8 bytes that look like a chunk header (say "LIST" with a length
      // that fits) is an empty data chunk; otherwise the rest of the file is taken as samples.
      const bool chunkFollows = size == 0 && available >= 8 && readAt(body, next, 8) == 8 &&
                                looksLikeChunk(next, available - 8);
      sizeUnset = (size == 0 || size == 0xFFFFFFFFu) && available > 0 && !chunkFollows;
      if (sizeUnset) size = available;
      declaredData = size;
      // A truncated file keeps the samples it has.
      dataSize = std::min(size, available);
      dataStart_ = body;
      haveData = true;
    }
    // A chunk running past the end stops the walk; a data chunk found there is already recorded.
    if (size > available) break;
    at = body + size;
    // Not past the end, so `at` never exceeds size_.
    if (at < size_ && (size & 1)) ++at;  // chunks are padded to an even length
  }
  if (!haveFormat || !haveData) {
    const std::string missing = haveFormat ? "no sound data (data chunk)" : "no format chunk";
    // A read failure is told first, then the header limit, then the missing chunk.
    error = readFailed_ ? std::string("cannot read the file: ") + std::strerror(readErrno_)
            : chunk * 8 >= kMaxHeaderBytes
                ? missing + " in its first " + std::to_string(chunk) + " chunks (no more are read)"
                : missing;
    return false;
  }
  // A partial last frame is ignored: 1001 bytes of stereo pcm16 (4 bytes a frame) give 250 frames.
  frames_ = dataSize / format_.bytesPerFrame();
  position_ = 0;
  const std::uint64_t declaredFrames = declaredData / format_.bytesPerFrame();
  if (sizeUnset)
    warning_ = "the data chunk's size is not set; reading to the end of the file (" +
               std::to_string(frames_) + " frames)";
  else if (frames_ < declaredFrames)
    warning_ = "the data chunk ends early: " + std::to_string(frames_) + " frames of the " +
               std::to_string(declaredFrames) + " its header declares";
  return true;
}

bool WavReader::parseFormat(const std::uint8_t* fmt, std::uint64_t size, std::string& error) {
  // The format chunk's fields: the code at byte 0, channels at 2, rate at 4, block size at 12,
  // bits per sample at 14.
  std::uint16_t tag = u16(fmt);
  const std::uint32_t channels = u16(fmt + 2);
  const std::uint32_t rate = u32(fmt + 4);
  const std::uint32_t blockAlign = u16(fmt + 12);
  const std::uint32_t bits = u16(fmt + 14);
  // An extensible chunk holds a 22-byte extension; its sub-format at byte 24 starts with the real
  // format code, and the other 14 bytes must match kSubFormatTail.
  if (tag == kFormatExtensible) {
    if (size < 40 || u16(fmt + 16) < 22) {
      error = "damaged extensible format chunk";
      return false;
    }
    if (std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) != 0) {
      error = "unknown sample format (extensible sub-format)";
      return false;
    }
    tag = u16(fmt + 24);
  }
  if (tag == kFormatPcm && bits == 16) {
    format_.encoding = WavFormat::Encoding::pcm16;
  } else if (tag == kFormatPcm && bits == 24) {
    format_.encoding = WavFormat::Encoding::pcm24;
  } else if (tag == kFormatFloat && bits == 32) {
    format_.encoding = WavFormat::Encoding::float32;
  } else {
    error = std::to_string(bits) + "-bit " +
            (tag == kFormatPcm     ? std::string("integer")
             : tag == kFormatFloat ? std::string("float")
                                   : "format " + std::to_string(tag)) +
            " samples are not read (16-bit and 24-bit integer and 32-bit float are)";
    return false;
  }
  if (channels < 1 || channels > WavFormat::kMaxChannels) {
    error = std::to_string(channels) + " channels are not read (1 to " +
            std::to_string(WavFormat::kMaxChannels) + " are)";
    return false;
  }
  if (rate < 1 || rate > WavFormat::kMaxSampleRate) {
    error = "sample rate " + std::to_string(rate) + " Hz is not read";
    return false;
  }
  format_.channels = channels;
  format_.sampleRate = rate;
  // The declared block size must equal the computed one: 2 channels of pcm24 need 6.
  if (blockAlign != format_.bytesPerFrame()) {
    error = "damaged format chunk (block size " + std::to_string(blockAlign) + " for " +
            std::to_string(channels) + " channels of " + std::to_string(bits) + " bits)";
    return false;
  }
  return true;
}

bool WavReader::read(float* const* channels, std::size_t count, std::size_t& got,
                     std::string& error) {
  got = 0;
  // The request is limited to the frames left, so reading at the end gives got = 0 and success.
  const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(count, framesLeft()));
  if (frames == 0) return true;
  const std::size_t frameBytes = format_.bytesPerFrame();
  const std::size_t bytes = frames * frameBytes;
  // raw_ grows to the largest block asked for and is reused by later calls.
  if (raw_.size() < bytes) raw_.resize(bytes);
  const std::size_t have = readAt(dataStart_ + position_ * frameBytes, raw_.data(), bytes);
  // A short read here means a failed read or a file that shrank since the header was parsed.
  if (have != bytes) {
    error = readFailed_ ? std::string("cannot read the file: ") + std::strerror(readErrno_)
                        : "the file ended early (it changed while being read)";
    return false;
  }
  const std::uint32_t c = format_.channels;
  switch (format_.encoding) {
    case WavFormat::Encoding::pcm16: deinterleave<pcm16, 2>(raw_.data(), frames, c, channels); break;
    case WavFormat::Encoding::pcm24: deinterleave<pcm24, 3>(raw_.data(), frames, c, channels); break;
    case WavFormat::Encoding::float32: deinterleave<float32, 4>(raw_.data(), frames, c, channels); break;
  }
  // position_ moves only after a whole block was read and converted.
  position_ += frames;
  got = frames;
  return true;
}
