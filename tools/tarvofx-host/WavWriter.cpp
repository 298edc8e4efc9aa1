/*
 * Turns float channel buffers into a WAV file written through a ReplacementFile. open() records
 * the format and builds a header from the expected frame count without writing it; each write()
 * encodes one block into a reused buffer, sending that header first. finish() pads odd data,
 * rewrites the header at offset 0 when the real sizes change it, switching to RF64 past
 * maxRiffBytes_, and commit() then replaces the target. header() and encode() are static and hold
 * no state.
 */
#include "tools/tarvofx-host/WavWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 8-byte RIFF size, 8-byte data size, 8-byte frame count and a 4-byte table count: 28.
constexpr std::uint32_t kDs64Bytes = 28;

// Appends little-endian fields to the vector it refers to.
struct Bytes {
  std::vector<std::uint8_t>& out;
  void text(const char* id) { out.insert(out.end(), id, id + 4); }
  void u16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
};

// A size too large for 32 bits is written as 0xFFFFFFFF, e.g. 5,000,000,000 becomes 0xFFFFFFFF.
std::uint32_t clip32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); }

// Samples are stored little-endian, as this machine holds them.
static_assert(std::endian::native == std::endian::little);

// Integer codes: rounded to nearest (halves to even, as the vector path
// below rounds), limited to the codes there are; a value that is not a
// number writes 0. Each answers whether the sample was clipped.
template <int Lo, int Hi>
inline std::int32_t code(float x, double scale, bool& clipped) {
  double v = static_cast<double>(x) * scale;
  // Only not-a-number compares unequal to itself.
  if (!(v == v)) v = 0;
  v = std::nearbyint(v);
  // Judged after rounding: 32767.4 writes 32767 unclipped, while 32767.6 rounds to 32768 and
  // counts as clipped.
  clipped = v < Lo || v > Hi;
  return static_cast<std::int32_t>(std::min(std::max(v, static_cast<double>(Lo)), static_cast<double>(Hi)));
}

inline bool put16(float x, std::uint8_t* p) {
  bool clipped;
  const auto c = static_cast<std::int16_t>(code<-32768, 32767>(x, WavFormat::kScale16, clipped));
  std::memcpy(p, &c, 2);
  return clipped;
}
inline bool put24(float x, std::uint8_t* p) {
  bool clipped;
  const std::int32_t c = code<-8388608, 8388607>(x, WavFormat::kScale24, clipped);
  // The low three bytes of the two's-complement code, low byte first: -1 gives FF FF FF.
  p[0] = static_cast<std::uint8_t>(c);
  p[1] = static_cast<std::uint8_t>(c >> 8);
  p[2] = static_cast<std::uint8_t>(c >> 16);
  return clipped;
}
inline bool putFloat(float x, std::uint8_t* p) {
  // Float bits go out unchanged, infinities and not-a-number included; nothing counts as clipped.
  std::memcpy(p, &x, 4);
  return false;
}

// Encodes frames `from` up to `frames`; sample c of frame i lands at byte (i * channels + c) *
// Width. The stereo branch is the same layout without the inner loop.
template <bool (*Put)(float, std::uint8_t*), std::size_t Width>
std::uint64_t interleave(const float* const* in, std::size_t from, std::size_t frames,
                         std::uint32_t channels, std::uint8_t* out) {
  std::uint64_t clipped = 0;
  if (channels == 2) {
    const float* l = in[0];
    const float* r = in[1];
    for (std::size_t i = from; i < frames; ++i) {
      clipped += Put(l[i], out + 2 * i * Width);
      clipped += Put(r[i], out + (2 * i + 1) * Width);
    }
    return clipped;
  }
  for (std::size_t i = from; i < frames; ++i)
    for (std::uint32_t c = 0; c < channels; ++c)
      clipped += Put(in[c][i], out + (i * channels + c) * Width);
  return clipped;
}

#if defined(__SSE2__)
// Four samples scaled to 16-bit codes, rounded (to even) as 32-bit integers;
// not-a-number becomes 0. Packing with saturation limits them.
// `clipped` gathers a lane mask of the samples beyond the codes there are
// (rounding to 32768 or above, or below -32768).
inline __m128i codes16(const float* p, __m128i& clipped) {
  __m128 v = _mm_mul_ps(_mm_loadu_ps(p), _mm_set1_ps(WavFormat::kScale16));
  // The ordered-compare mask is all zeros in not-a-number lanes, so the AND makes them 0.
  v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
  // 32767.5 rounds to even 32768 and is clipped, hence >=; -32768.5 rounds to -32768, which
  // exists, hence strict <.
  const __m128 over = _mm_or_ps(_mm_cmpge_ps(v, _mm_set1_ps(32767.5f)),
                                _mm_cmplt_ps(v, _mm_set1_ps(-32768.5f)));
  // A true lane is all ones, -1, so subtracting it adds one per clipped sample.
  clipped = _mm_sub_epi32(clipped, _mm_castps_si128(over));
  // Beyond the int32 range the conversion gives INT32_MIN; keep the sign.
  v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-40000.0f)), _mm_set1_ps(40000.0f));
  return _mm_cvtps_epi32(v);
}

// 16-bit mono and stereo, the common case, eight samples at a time. Answers
// the frames done; the rest go through the plain loop.
std::size_t interleave16(const float* const* in, std::size_t frames, std::uint32_t channels,
                         std::uint8_t* out, std::uint64_t& clipped) {
  std::size_t i = 0;
  // Lane counts, summed every 2^20 vectors at most so none overflows.
  __m128i count = _mm_setzero_si128();
  auto gather = [&] {
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), count);
    clipped += std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    count = _mm_setzero_si128();
  };
  if (channels == 1) {
    for (; i + 8 <= frames; i += 8) {
      const __m128i a = codes16(in[0] + i, count), b = codes16(in[0] + i + 4, count);
      // Saturating pack gives samples i to i+7 in order, 16 bytes at byte 2 * i.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
      // Lanes gain at most 2 per iteration; gathering when i is a multiple of 2^20 keeps each far
      // below 2^32.
      if ((i & ((1u << 20) - 1)) == 0) gather();
    }
  } else if (channels == 2) {
    const float* l = in[0];
    const float* r = in[1];
    for (; i + 4 <= frames; i += 4) {
      const __m128i a = codes16(l + i, count), b = codes16(r + i, count);
      // The unpacks pair l0 r0 l1 r1 and l2 r2 l3 r3, so the pack yields four interleaved frames
      // at byte 4 * i.
      const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), packed);
      if ((i & ((1u << 20) - 1)) == 0) gather();
    }
  }
  gather();
  // Frames from i on are left to the plain loop: 13 mono frames give i = 8, leaving 5.
  return i;
}
#else
// Without SSE2 no frame is done here, so encode() sends all of them through the plain loop.
std::size_t interleave16(const float* const*, std::size_t, std::uint32_t, std::uint8_t*,
                         std::uint64_t&) {
  return 0;
}
#endif

}  // namespace

std::vector<std::uint8_t> WavWriter::header(const WavFormat& format, std::uint64_t dataBytes,
                                            bool reserveDs64, bool rf64) {
  const bool isFloat = format.encoding == WavFormat::Encoding::float32;
  // The extensible format chunk for more than two channels or 24-bit
  // samples; plain float carries the (empty) extension size, as every
  // format but integer PCM does.
  const bool extensible = format.encoding == WavFormat::Encoding::pcm24 || format.channels > 2;
  const std::uint32_t bytes = static_cast<std::uint32_t>(format.bytesPerSample());
  // Partial frames are dropped from the fact and ds64 counts.
  const std::uint64_t frames = dataBytes / format.bytesPerFrame();
  const std::uint32_t fmtBytes = extensible ? 40 : isFloat ? 18 : 16;
  // RIFF header 12, ds64 or JUNK 36, fmt 8 + body, fact 12, data header 8: 16-bit stereo with the
  // reservation gives 80.
  const std::uint32_t headerBytes = 12 + ((reserveDs64 || rf64) ? 8 + kDs64Bytes : 0) + 8 +
                                    fmtBytes + (isFloat ? 12 : 0) + 8;
  // Everything after the first 8 bytes plus the pad byte of odd data: 80 - 8 + 1001 + 1 = 1074.
  const std::uint64_t riffBytes = headerBytes - 8 + dataBytes + (dataBytes & 1);

  std::vector<std::uint8_t> out;
  out.reserve(headerBytes);
  Bytes b{out};
  b.text(rf64 ? "RF64" : "RIFF");
  // RF64 puts 0xFFFFFFFF here; the real sizes are in ds64.
  b.u32(rf64 ? 0xFFFFFFFFu : clip32(riffBytes));
  b.text("WAVE");
  if (rf64) {
    b.text("ds64");
    b.u32(kDs64Bytes);
    b.u64(riffBytes);
    b.u64(dataBytes);
    b.u64(frames);
    b.u32(0);  // no table of other chunk sizes
  } else if (reserveDs64) {
    b.text("JUNK");
    b.u32(kDs64Bytes);
    // Zeroed body the size of ds64, so an RF64 header later has the same length and overwrites
    // this one in place.
    out.resize(out.size() + kDs64Bytes, 0);
  }
  b.text("fmt ");
  b.u32(fmtBytes);
  b.u16(extensible ? kFormatExtensible : isFloat ? kFormatFloat : kFormatPcm);
  b.u16(format.channels);
  b.u32(format.sampleRate);
  // Byte rate: 44100 Hz at 4 bytes a frame is 176400.
  b.u32(static_cast<std::uint32_t>(format.sampleRate * format.bytesPerFrame()));
  b.u16(static_cast<std::uint32_t>(format.bytesPerFrame()));
  b.u16(bytes * 8);
  if (extensible) {
    b.u16(22);         // extension size
    b.u16(bytes * 8);  // valid bits
    // Mono front centre, stereo front left and right; other counts assign no speakers.
    b.u32(format.channels == 1 ? 0x4 : format.channels == 2 ? 0x3 : 0);  // speaker positions
    b.u16(isFloat ? kFormatFloat : kFormatPcm);
    out.insert(out.end(), std::begin(kSubFormatTail), std::end(kSubFormatTail));
  } else if (isFloat) {
    b.u16(0);  // extension size
  }
  if (isFloat) {
    b.text("fact");
    b.u32(4);
    b.u32(rf64 ? 0xFFFFFFFFu : clip32(frames));
  }
  b.text("data");
  b.u32(rf64 ? 0xFFFFFFFFu : clip32(dataBytes));
  return out;
}

std::uint64_t WavWriter::encode(const WavFormat& format, const float* const* channels,
                               std::size_t frames, std::uint8_t* out) {
  const std::uint32_t c = format.channels;
  switch (format.encoding) {
    case WavFormat::Encoding::pcm16: {
      std::uint64_t clipped = 0;
      const std::size_t done = interleave16(channels, frames, c, out, clipped);
      // The vector path handles what it can; the plain loop finishes from `done`.
      return clipped + interleave<put16, 2>(channels, done, frames, c, out);
    }
    case WavFormat::Encoding::pcm24: return interleave<put24, 3>(channels, 0, frames, c, out);
    case WavFormat::Encoding::float32: return interleave<putFloat, 4>(channels, 0, frames, c, out);
  }
  // Reached only for an encoding outside the three cases; nothing is written.
  return 0;
}

bool WavWriter::open(const std::string& path, const WavFormat& format, std::string& error,
                     std::uint64_t expectedFrames) {
  // Every counter is reset, so a writer can be opened again.
  format_ = format;
  frames_ = 0;
  clipped_ = 0;
  finished_ = false;
  headWritten_ = false;
  if (!file_.open(path, error)) return false;
  // With expectedFrames 0 the header claims no data until finish() rewrites it.
  head_ = headerFor(expectedFrames * format_.bytesPerFrame());
  return true;
}

bool WavWriter::writeHead(std::string& error) {
  // The header goes out once, before the first samples.
  if (headWritten_) return true;
  if (!file_.write(head_.data(), head_.size(), error)) return false;
  headWritten_ = true;
  return true;
}

std::vector<std::uint8_t> WavWriter::headerFor(std::uint64_t dataBytes) const {
  // Header length is the same with JUNK or ds64, so a zero-data header measures it; RF64 is chosen
  // only when the RIFF size would pass maxRiffBytes_.
  const std::uint64_t riffBytes = header(format_, 0, true, false).size() - 8 + dataBytes + (dataBytes & 1);
  return header(format_, dataBytes, true, riffBytes > maxRiffBytes_);
}

bool WavWriter::write(const float* const* channels, std::size_t frames, std::string& error) {
  if (!file_.isOpen()) {
    error = "the output file is not open";
    return false;
  }
  const std::size_t bytes = frames * format_.bytesPerFrame();
  // The buffer only grows.
  if (buffer_.size() < bytes) buffer_.resize(bytes);
  clipped_ += encode(format_, channels, frames, buffer_.data());
  if (!writeHead(error) || !file_.write(buffer_.data(), bytes, error)) return false;
  // Counted only after the bytes were written.
  frames_ += frames;
  return true;
}

bool WavWriter::finish(std::string& error) {
  // A second finish, including the one inside commit(), does nothing.
  if (finished_) return true;
  if (!file_.isOpen()) {
    error = "the output file is not open";
    return false;
  }
  // A file that got no samples still receives its header.
  if (!writeHead(error)) return false;
  const std::uint64_t dataBytes = frames_ * format_.bytesPerFrame();
  // Odd data is padded to an even length: 24-bit mono, 3 frames, 9 bytes, one pad byte.
  if (dataBytes & 1) {
    const std::uint8_t pad = 0;
    if (!file_.write(&pad, 1, error)) return false;
  }
  const std::vector<std::uint8_t> head = headerFor(dataBytes);
  // The header is rewritten only when it differs from the one written, so an exact expectedFrames
  // needs no seek.
  if (head != head_ && !file_.writeAt(0, head.data(), head.size(), error)) return false;
  finished_ = file_.finish(error);
  return finished_;
}

// Finishes first if needed; the target is replaced only when both succeed.
bool WavWriter::commit(std::string& error) { return finish(error) && file_.commit(error); }
