#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tarvofx-host/ReplacementFile.h"
#include "tools/tarvofx-host/WavFormat.h"

// Writes a WAV file block by block through a ReplacementFile: the target
// changes only when commit() succeeds. 16-bit and float samples in one or
// two channels get the plain format chunk (float with its extension size and
// a fact chunk); 24-bit samples and more channels the extensible one. The
// header reserves room for a ds64 chunk,
// so a file that grows past what RIFF's 32-bit sizes hold is completed as
// RF64.
class WavWriter {
 public:
  static constexpr std::uint64_t kMaxRiffBytes = 0xFFFFFFFFu;

  // Makes the file ready to write (ReplacementFile::open) and writes
  // nothing yet: a command refused after this leaves no byte in a stream.
  // The header goes out with the first samples. `expectedFrames`, when
  // known, goes into it, so a device that cannot seek (a terminal, a pipe)
  // gets a complete file.
  bool open(const std::string& path, const WavFormat& format, std::string& error,
            std::uint64_t expectedFrames = 0);
  // One buffer per channel. Write large blocks: each call is one write to
  // the file. Allocates only when `frames` exceeds every earlier count.
  bool write(const float* const* channels, std::size_t frames, std::string& error);
  // Completes the file and puts it on disk; the target is replaced only by
  // commit(), which finishes it first when this has not.
  bool finish(std::string& error);
  bool commit(std::string& error);
  // Removes what was written; the target stays as it was.
  void discard() { file_.discard(); }

  std::uint64_t framesWritten() const { return frames_; }
  // Integer samples beyond full scale, written as the nearest code there is.
  std::uint64_t samplesClipped() const { return clipped_; }
  // The RIFF size past which the file is completed as RF64 (tests lower it).
  void setMaxRiffBytes(std::uint64_t bytes) { maxRiffBytes_ = bytes; }

  // The header for `dataBytes` of samples; `reserveDs64` keeps room (a JUNK
  // chunk) for the ds64 chunk that `rf64` writes.
  static std::vector<std::uint8_t> header(const WavFormat& format, std::uint64_t dataBytes,
                                          bool reserveDs64, bool rf64);
  // Interleaves and encodes `frames` frames into `out` (frames x bytes per
  // frame); answers how many integer samples were clipped.
  static std::uint64_t encode(const WavFormat& format, const float* const* channels, std::size_t frames,
                     std::uint8_t* out);

 private:
  std::vector<std::uint8_t> headerFor(std::uint64_t dataBytes) const;
  bool writeHead(std::string& error);

  ReplacementFile file_;
  WavFormat format_;
  std::uint64_t frames_ = 0;
  std::uint64_t clipped_ = 0;
  std::uint64_t maxRiffBytes_ = kMaxRiffBytes;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> head_;  // the header as written (or to write)
  bool headWritten_ = false;
  bool finished_ = false;
};
