#include "tools/tarvofx-host/WavWriter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint32_t kDs64Bytes = 28;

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

std::uint32_t clip32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); }

// Round to nearest, halves away from zero, limited to the codes there are;
// a value that is not a number writes 0.
template <int Lo, int Hi>
inline std::int32_t code(float x, float scale) {
  float v = x * scale;
  v = v == v ? v : 0.0f;
  v = std::min(std::max(v, static_cast<float>(Lo)), static_cast<float>(Hi));
  return static_cast<std::int32_t>(v + (v >= 0.0f ? 0.5f : -0.5f));
}

inline void put16(float x, std::uint8_t* p) {
  const std::int32_t c = code<-32768, 32767>(x, WavFormat::kScale16);
  p[0] = static_cast<std::uint8_t>(c);
  p[1] = static_cast<std::uint8_t>(c >> 8);
}
inline void put24(float x, std::uint8_t* p) {
  const std::int32_t c = code<-8388608, 8388607>(x, WavFormat::kScale24);
  p[0] = static_cast<std::uint8_t>(c);
  p[1] = static_cast<std::uint8_t>(c >> 8);
  p[2] = static_cast<std::uint8_t>(c >> 16);
}
inline void putFloat(float x, std::uint8_t* p) { std::memcpy(p, &x, 4); }

template <void (*Put)(float, std::uint8_t*), std::size_t Width>
void interleave(const float* const* in, std::size_t frames, std::uint32_t channels,
                std::uint8_t* out) {
  if (channels == 1) {
    const float* m = in[0];
    for (std::size_t i = 0; i < frames; ++i) Put(m[i], out + i * Width);
  } else if (channels == 2) {
    const float* l = in[0];
    const float* r = in[1];
    for (std::size_t i = 0; i < frames; ++i) {
      Put(l[i], out + 2 * i * Width);
      Put(r[i], out + (2 * i + 1) * Width);
    }
  } else {
    for (std::size_t i = 0; i < frames; ++i)
      for (std::uint32_t c = 0; c < channels; ++c) Put(in[c][i], out + (i * channels + c) * Width);
  }
}

}  // namespace

std::vector<std::uint8_t> WavWriter::header(const WavFormat& format, std::uint64_t dataBytes,
                                            bool reserveDs64, bool rf64) {
  const bool isFloat = format.encoding == WavFormat::Encoding::float32;
  const bool extensible = format.encoding != WavFormat::Encoding::pcm16 || format.channels > 2;
  const std::uint32_t bytes = static_cast<std::uint32_t>(format.bytesPerSample());
  const std::uint64_t frames = dataBytes / format.bytesPerFrame();
  const std::uint32_t fmtBytes = extensible ? 40 : 16;
  const std::uint32_t headerBytes = 12 + ((reserveDs64 || rf64) ? 8 + kDs64Bytes : 0) + 8 +
                                    fmtBytes + (isFloat ? 12 : 0) + 8;
  const std::uint64_t riffBytes = headerBytes - 8 + dataBytes + (dataBytes & 1);

  std::vector<std::uint8_t> out;
  out.reserve(headerBytes);
  Bytes b{out};
  b.text(rf64 ? "RF64" : "RIFF");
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
    out.resize(out.size() + kDs64Bytes, 0);
  }
  b.text("fmt ");
  b.u32(fmtBytes);
  b.u16(extensible ? kFormatExtensible : isFloat ? kFormatFloat : kFormatPcm);
  b.u16(format.channels);
  b.u32(format.sampleRate);
  b.u32(static_cast<std::uint32_t>(format.sampleRate * format.bytesPerFrame()));
  b.u16(static_cast<std::uint32_t>(format.bytesPerFrame()));
  b.u16(bytes * 8);
  if (extensible) {
    b.u16(22);         // extension size
    b.u16(bytes * 8);  // valid bits
    b.u32(format.channels == 1 ? 0x4 : format.channels == 2 ? 0x3 : 0);  // speaker positions
    b.u16(isFloat ? kFormatFloat : kFormatPcm);
    out.insert(out.end(), std::begin(kSubFormatTail), std::end(kSubFormatTail));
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

void WavWriter::encode(const WavFormat& format, const float* const* channels, std::size_t frames,
                       std::uint8_t* out) {
  switch (format.encoding) {
    case WavFormat::Encoding::pcm16: interleave<put16, 2>(channels, frames, format.channels, out); break;
    case WavFormat::Encoding::pcm24: interleave<put24, 3>(channels, frames, format.channels, out); break;
    case WavFormat::Encoding::float32:
      interleave<putFloat, 4>(channels, frames, format.channels, out);
      break;
  }
}

bool WavWriter::open(const std::string& path, const WavFormat& format, std::string& error) {
  format_ = format;
  frames_ = 0;
  if (!file_.open(path, error)) return false;
  const std::vector<std::uint8_t> head = header(format_, 0, true, false);
  return file_.write(head.data(), head.size(), error);
}

bool WavWriter::write(const float* const* channels, std::size_t frames, std::string& error) {
  if (!file_.isOpen()) {
    error = "the output file is not open";
    return false;
  }
  const std::size_t bytes = frames * format_.bytesPerFrame();
  if (buffer_.size() < bytes) buffer_.resize(bytes);
  encode(format_, channels, frames, buffer_.data());
  if (!file_.write(buffer_.data(), bytes, error)) return false;
  frames_ += frames;
  return true;
}

bool WavWriter::commit(std::string& error) {
  if (!file_.isOpen()) {
    error = "the output file is not open";
    return false;
  }
  const std::uint64_t dataBytes = frames_ * format_.bytesPerFrame();
  if (dataBytes & 1) {
    const std::uint8_t pad = 0;
    if (!file_.write(&pad, 1, error)) return false;
  }
  const std::uint64_t riffBytes = header(format_, 0, true, false).size() - 8 + dataBytes + (dataBytes & 1);
  const std::vector<std::uint8_t> head = header(format_, dataBytes, true, riffBytes > maxRiffBytes_);
  return file_.writeAt(0, head.data(), head.size(), error) && file_.commit(error);
}
