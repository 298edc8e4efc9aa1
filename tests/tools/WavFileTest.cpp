/*
 * Checks the in-memory WAV encoder and parser, and the streaming reader, against files the tests
 * build byte by byte. The helpers in the anonymous namespace write little-endian fields, padded
 * chunks and a RIFF/WAVE wrapper, so a test can put chunks in any order, damage one field or cut a
 * file short. WavFile::encode and WavFile::parse are tested as a pair for round trips, rounding
 * and clamping, header layout and refusal messages. WavReader is opened from a path or from memory
 * and read in blocks. Several expectations compare exact error and warning strings, so any change
 * to that wording changes these tests.
 */
#include "tools/tarvofx-host/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "support/TempFolder.h"
#include "tools/tarvofx-host/WavReader.h"

namespace {

// Interleaved sine samples at 0.9 amplitude, so every value stays inside full scale; the count is
// frames times channels, e.g. 2 channels and 300 frames give 600 samples.
WavAudio ramp(int channels, size_t frames) {
  WavAudio audio;
  audio.sampleRate = 44100;
  audio.channels = channels;
  for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i)
    audio.samples.push_back(std::sin(0.01f * static_cast<float>(i)) * 0.9f);
  return audio;
}

// Little-endian, low byte first: 0x1234 is pushed as 0x34 then 0x12. Only the low 16 bits of v are
// kept.
void put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Two 16-bit halves, low half first, so the 32-bit value is also little-endian.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Copies exactly four characters of a chunk or form identifier, with no terminator.
void putText(std::vector<std::uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A chunk with its pad byte when its length is odd.
void chunk(std::vector<std::uint8_t>& b, const char* id, const std::vector<std::uint8_t>& body) {
  putText(b, id);
  put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// Body of a plain 16-byte format chunk at a fixed 48000 Hz: tag, channels, rate, bytes a second,
// block size, bits. Mono 16-bit gives 96000 bytes a second and a 2-byte block. Body offsets 4 and
// 12 hold the rate and the block size, which the refusal test overwrites.
std::vector<std::uint8_t> plainFormat(unsigned tag, unsigned channels, unsigned bits) {
  std::vector<std::uint8_t> f;
  put16(f, tag);
  put16(f, channels);
  put32(f, 48000);
  put32(f, 48000 * channels * bits / 8);
  put16(f, channels * bits / 8);
  put16(f, bits);
  return f;
}

// The size field counts the 4-byte WAVE identifier plus the chunks, so the whole buffer is 8 bytes
// longer than that size.
std::vector<std::uint8_t> riff(const std::vector<std::uint8_t>& chunks) {
  std::vector<std::uint8_t> b;
  putText(b, "RIFF");
  put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
  putText(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

}  // namespace

// The tolerance is half of one integer step, with a tiny margin for float error; float32 has a
// step of 0, so its samples must come back unchanged.
TEST(WavFile, FloatRoundTripIsExactAndIntegersWithinHalfAStep) {
  const WavAudio audio = ramp(2, 300);
  struct Case {
    WavFile::Encoding encoding;
    float step;
  };
  for (const Case& c : {Case{WavFile::Encoding::float32, 0.0f}, Case{WavFile::Encoding::pcm16, 1 / 32768.0f},
                        Case{WavFile::Encoding::pcm24, 1 / 8388608.0f}}) {
    std::string error;
    const auto back = WavFile::parse(WavFile::encode(audio, c.encoding), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->sampleRate, 44100);
    EXPECT_EQ(back->channels, 2);
    ASSERT_EQ(back->samples.size(), audio.samples.size());
    for (size_t i = 0; i < audio.samples.size(); ++i)
      ASSERT_NEAR(back->samples[i], audio.samples[i], c.step / 2 * 1.0001f) << i;
  }
}

TEST(WavFile, EverySixteenBitCodeAndTwentyFourBitCodesSurviveAHundredPasses) {
  // Reading and writing without processing gives the same codes back, so
  // repeated passes never drift (32767 stays 32767).
  std::vector<std::uint8_t> pcm16;
  // All 65536 16-bit codes, mono, one code per sample.
  for (unsigned code = 0; code < 65536; ++code) put16(pcm16, code);
  std::vector<std::uint8_t> pcm24;
  // 24-bit codes at both ends of the range, around zero, around the halfway points and one other
  // value, each stored as three little-endian bytes.
  for (std::uint32_t code : {0x000000u, 0x000001u, 0x7FFFFFu, 0x800000u, 0x800001u, 0xFFFFFFu,
                             0x400000u, 0x3FFFFFu, 0xC00000u, 0x123456u}) {
    pcm24.push_back(static_cast<std::uint8_t>(code));
    pcm24.push_back(static_cast<std::uint8_t>(code >> 8));
    pcm24.push_back(static_cast<std::uint8_t>(code >> 16));
  }
  struct Case {
    unsigned bits;
    std::vector<std::uint8_t> samples;
    WavFile::Encoding encoding;
  };
  for (const Case& c : {Case{16, pcm16, WavFile::Encoding::pcm16}, Case{24, pcm24, WavFile::Encoding::pcm24}}) {
    std::vector<std::uint8_t> chunks;
    chunk(chunks, "fmt ", plainFormat(1, 1, c.bits));
    chunk(chunks, "data", c.samples);
    std::vector<std::uint8_t> bytes = riff(chunks);
    // Each pass decodes the previous pass's output and encodes it again, so any drift would build
    // up over the 100 passes.
    for (int pass = 0; pass < 100; ++pass) {
      std::string error;
      const auto audio = WavFile::parse(bytes, error);
      ASSERT_TRUE(audio) << error;
      bytes = WavFile::encode(*audio, c.encoding);
    }
    // The sample bytes end the file, and both byte counts are even, so no pad byte follows; the
    // original codes are compared with the file's last bytes.
    ASSERT_GE(bytes.size(), c.samples.size());
    EXPECT_TRUE(std::equal(c.samples.begin(), c.samples.end(), bytes.end() - static_cast<long>(c.samples.size())))
        << c.bits << "-bit codes changed";
  }
}

TEST(WavFile, SixteenBitValuesAreScaledByFullScale) {
  WavAudio audio;
  audio.channels = 1;
  audio.samples = {1.0f, -1.0f, 0.5f, 2.0f, -2.0f, NAN, 0.25f / 32768, -1.5f / 32768};
  std::string error;
  const auto pcm = WavFile::parse(WavFile::encode(audio, WavFile::Encoding::pcm16), error);
  ASSERT_TRUE(pcm);
  // Scaling is by 32768 with the top clamped: 1.0 and 2.0 give 32767, -2.0 gives -32768, NaN gives
  // 0, 0.25/32768 rounds to 0, and -1.5/32768 rounds to -2 (halves go to even). Parse then divides
  // by 32768.
  EXPECT_EQ(pcm->samples, (std::vector<float>{32767 / 32768.0f, -1.0f, 0.5f, 32767 / 32768.0f, -1.0f,
                                              0.0f, 0.0f, -2 / 32768.0f}));
}

TEST(WavFile, EverySamplePositionRoundsAlike) {
  // Blocks of frames go through a vector path, the last few one by one:
  // both give the same code, rounded to nearest with halves to even.
  struct Case {
    float value;
    int code;
  };
  // Halves go to the even code: 0.5 to 0, 1.5 to 2, 2.5 to 2. Values out of range, including
  // infinities, clamp to 32767 or -32768, and NaN gives 0.
  for (const Case& c : {Case{0.5f / 32768, 0}, Case{1.5f / 32768, 2}, Case{2.5f / 32768, 2},
                        Case{-0.5f / 32768, 0}, Case{-1.5f / 32768, -2}, Case{0.7f / 32768, 1},
                        Case{1.0f, 32767}, Case{-1.0f, -32768}, Case{-1.01f, -32768}, Case{1e30f, 32767},
                        Case{-INFINITY, -32768}, Case{INFINITY, 32767}, Case{NAN, 0}}) {
    for (int channels : {1, 2, 3}) {
      WavAudio audio;
      audio.channels = channels;
      // 13 frames of 1, 2 or 3 channels give 13, 26 or 39 samples, and every position is checked,
      // whichever path wrote it.
      audio.samples.assign(static_cast<size_t>(13 * channels), c.value);
      const std::vector<std::uint8_t> bytes = WavFile::encode(audio, WavFile::Encoding::pcm16);
      // The samples end the file at 2 bytes each, and every count here makes an even byte total,
      // so no pad byte follows them.
      const size_t start = bytes.size() - audio.samples.size() * 2;
      for (size_t i = 0; i < audio.samples.size(); ++i) {
        // The little-endian bytes are put back together; the int16_t cast makes 0x8000 read as
        // -32768.
        const auto code = static_cast<std::int16_t>(bytes[start + 2 * i] | (bytes[start + 2 * i + 1] << 8));
        ASSERT_EQ(code, c.code) << "value " << c.value << ", " << channels << " channels, sample " << i;
      }
    }
  }
}

TEST(WavFile, DamagedFilesNeverReadPastTheirBytes) {
  // Two channels of 16-bit give a 44-byte header (12 for RIFF, 24 for a 16-byte format chunk, 8
  // for the data header) and 4 bytes a frame. Every prefix of the file is parsed.
  const std::vector<std::uint8_t> whole = WavFile::encode(ramp(2, 50), WavFile::Encoding::pcm16);
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
    std::string error;
    const auto audio = WavFile::parse(part, error);
    // With the data chunk's header present, the whole frames there are kept.
    if (n >= 44) {
      ASSERT_TRUE(audio) << n;
      // E.g. n = 50 keeps one frame; the 2 bytes of the partial frame after it are dropped.
      EXPECT_EQ(audio->frames(), (n - 44) / 4);
    } else {
      EXPECT_FALSE(audio) << n;
    }
  }
}

TEST(WavFile, AnOddChunkThatEndsTheFileEndsTheSearch) {
  // 47 bytes: the header, a format chunk and a 3-byte chunk without the pad
  // byte; the next chunk would start one past the end.
  std::vector<std::uint8_t> chunks;
  chunk(chunks, "fmt ", plainFormat(1, 1, 16));
  // Written by hand so the 3-byte body gets no pad byte.
  putText(chunks, "LIST");
  put32(chunks, 3);
  chunks.insert(chunks.end(), {1, 2, 3});
  const std::vector<std::uint8_t> bytes = riff(chunks);
  ASSERT_EQ(bytes.size(), 47u);
  // Exactly that many bytes on the heap, so a read past them is caught.
  std::string error;
  EXPECT_FALSE(WavFile::parse(bytes, error));
  // The format chunk was found, so the failure is the missing data chunk, and the message must
  // match exactly.
  EXPECT_EQ(error, "no sound data (data chunk)");
}

TEST(WavFile, FindsItsChunksAmongOthersInAnyOrder) {
  std::vector<std::uint8_t> samples;
  // 0x4000 reads as 16384/32768 = 0.5, and 0xC000, as a signed value, as -16384, which is -0.5.
  put16(samples, 0x4000);
  put16(samples, 0xC000);
  std::vector<std::uint8_t> chunks;
  chunk(chunks, "LIST", {'a', 'b', 'c'});  // odd: padded
  chunk(chunks, "data", samples);
  // An empty chunk: an 8-byte header and nothing more.
  chunk(chunks, "JUNK", {});
  // The format chunk comes after the data chunk, so the parser cannot rely on it coming first.
  chunk(chunks, "fmt ", plainFormat(1, 1, 16));
  std::string error;
  const auto audio = WavFile::parse(riff(chunks), error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->samples, (std::vector<float>{0.5f, -0.5f}));
}

TEST(WavFile, FloatThatIsNotANumberReadsAsSilence) {
  std::vector<std::uint8_t> samples;
  // Stored bit for bit through memcpy, so the NaN and both infinities reach the parser unchanged;
  // all three must read as 0.
  for (float f : {0.25f, NAN, INFINITY, -INFINITY, -0.5f}) {
    std::uint32_t raw;
    std::memcpy(&raw, &f, 4);
    put32(samples, raw);
  }
  std::vector<std::uint8_t> chunks;
  // Tag 3 with 32 bits, the float form the parser reads.
  chunk(chunks, "fmt ", plainFormat(3, 1, 32));
  chunk(chunks, "data", samples);
  std::string error;
  const auto audio = WavFile::parse(riff(chunks), error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->samples, (std::vector<float>{0.25f, 0, 0, 0, -0.5f}));
}

TEST(WavFile, TwentyFourBitAndWideFilesGetTheExtensibleHeaderFloatItsExtensionSize) {
  struct Case {
    WavFile::Encoding encoding;
    int channels;
    unsigned fmtBytes;
    unsigned tag;
  };
  // Plain 16-byte format chunks for 16-bit mono and stereo; 40-byte extensible ones for three
  // channels, for 24-bit and for four float channels; an 18-byte chunk with a zero extension size
  // for float stereo.
  for (const Case& c : {Case{WavFile::Encoding::pcm16, 1, 16, 1}, Case{WavFile::Encoding::pcm16, 2, 16, 1},
                        Case{WavFile::Encoding::pcm16, 3, 40, 1}, Case{WavFile::Encoding::pcm24, 1, 40, 1},
                        Case{WavFile::Encoding::float32, 2, 18, 3}, Case{WavFile::Encoding::float32, 4, 40, 3}}) {
    const WavAudio audio = ramp(c.channels, 5);
    const std::vector<std::uint8_t> bytes = WavFile::encode(audio, c.encoding);
    SCOPED_TRACE(testing::Message() << c.channels << " channels, format " << c.tag);
    // Offset 16 is the low byte of the format chunk's size, after RIFF, the size, WAVE and "fmt ";
    // the tag follows that 4-byte size at 20.
    EXPECT_EQ(bytes[16], c.fmtBytes);
    const unsigned tag = bytes[20] | (bytes[21] << 8);
    if (c.fmtBytes == 40) {
      EXPECT_EQ(tag, 0xFFFEu);
      // Offset 36 is body offset 16 (20 + 16). In the extensible form the real tag, 1 or 3, is in
      // the two bytes at 44, and the 14 bytes after it must match the fixed tail.
      EXPECT_EQ(bytes[36], 22);  // extension size
      EXPECT_EQ(bytes[44] | (bytes[45] << 8), c.tag);
      EXPECT_EQ(0, std::memcmp(bytes.data() + 46, "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
    } else {
      EXPECT_EQ(tag, c.tag);
      if (c.fmtBytes == 18) {
        EXPECT_EQ(bytes[36] | (bytes[37] << 8), 0);  // no extension
      }
    }
    // Float files also say how many frames they hold.
    const char* fact = "fact";
    // The fact chunk's 4-byte frame count follows its 8-byte header, so at[8] is its low byte,
    // which here is 5 frames.
    const auto at = std::search(bytes.begin(), bytes.end(), fact, fact + 4);
    EXPECT_EQ(at != bytes.end(), c.encoding == WavFile::Encoding::float32);
    if (at != bytes.end()) {
      EXPECT_EQ(at[8], 5);
    }
    std::string error;
    const auto back = WavFile::parse(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->channels, c.channels);
    // Encoding what was parsed and parsing it again must give the same samples, so a second pass
    // is stable for each header form.
    EXPECT_EQ(back->samples, WavFile::parse(WavFile::encode(*back, c.encoding), error)->samples);
  }
}

TEST(WavFile, RefusesFormatsItDoesNotRead) {
  struct Case {
    std::vector<std::uint8_t> format;
    const char* reason;
  };
  std::vector<std::uint8_t> lying = plainFormat(1, 1, 16);
  // Body offset 12 is the block size: 4 bytes a frame contradicts one 16-bit channel.
  lying[12] = 4;  // block size of two 16-bit channels in a mono file
  std::vector<std::uint8_t> badRate = plainFormat(1, 1, 16);
  // Body offsets 4 to 7 are the sample rate, zeroed.
  std::fill(badRate.begin() + 4, badRate.begin() + 8, 0);
  // Extensible tag with extension size 22, 16 valid bits, channel mask 4 and a 16-byte identifier
  // of 0 to 15 that the parser does not know.
  std::vector<std::uint8_t> unknownExtensible = plainFormat(0xFFFE, 1, 16);
  put16(unknownExtensible, 22);
  put16(unknownExtensible, 16);
  put32(unknownExtensible, 4);
  for (int i = 0; i < 16; ++i) unknownExtensible.push_back(static_cast<std::uint8_t>(i));
  for (const Case& c : {Case{plainFormat(1, 1, 8), "8-bit integer samples are not read"},
                        Case{plainFormat(1, 1, 32), "32-bit integer samples are not read"},
                        Case{plainFormat(3, 1, 64), "64-bit float samples are not read"},
                        Case{plainFormat(2, 1, 16), "16-bit format 2 samples are not read"},
                        Case{plainFormat(1, 0, 16), "0 channels are not read"},
                        Case{plainFormat(1, 65, 16), "65 channels are not read"},
                        Case{lying, "damaged format chunk (block size"},
                        Case{badRate, "sample rate 0 Hz is not read"},
                        Case{unknownExtensible, "unknown sample format"},
                        Case{{1, 0, 1, 0}, "damaged format chunk"}}) {
    std::vector<std::uint8_t> chunks;
    chunk(chunks, "fmt ", c.format);
    chunk(chunks, "data", {0, 0, 0, 0});
    std::string error;
    EXPECT_FALSE(WavFile::parse(riff(chunks), error)) << c.reason;
    // rfind at 0 checks that the message starts with the reason; more text may follow.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
  }
  std::vector<std::uint8_t> chunks;
  chunk(chunks, "fmt ", plainFormat(1, 1, 16));
  std::vector<std::uint8_t> past = riff(chunks);
  past[16] = 0xFF;  // the format chunk claims more bytes than the file has
  past[17] = 0xFF;
  std::string error;
  EXPECT_FALSE(WavFile::parse(past, error));
  // Four bytes alone, with no size and no WAVE, are not a WAV file, and the message must match
  // exactly.
  EXPECT_FALSE(WavFile::parse({'R', 'I', 'F', 'F'}, error));
  EXPECT_EQ(error, "not a WAV file");
}

TEST(WavReader, RefusesWhatIsNotARegularFile) {
  testsupport::TempFolder folder;
  struct Case {
    std::string path;
    const char* says;
  };
  // A folder, a device and a path that does not exist; each message must name the path as well.
  for (const Case& c : {Case{folder.path(), "is a folder"}, Case{"/dev/zero", "is a device"},
                        Case{folder.path() + "/missing.wav", "cannot open"}}) {
    WavReader reader;
    std::string error;
    EXPECT_FALSE(reader.open(c.path, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
}

// 333 frames a call gives 333, 333, 333, then 1, then 0, which ends the loop. 24-bit steps are
// about 1.2e-7, well inside 1e-6.
TEST(WavReader, ReadsInBlocksOfAnySize) {
  testsupport::TempFolder folder;
  const WavAudio audio = ramp(2, 1000);
  std::string error;
  ASSERT_TRUE(WavFile::write(folder.path() + "/a.wav", audio, WavFile::Encoding::pcm24, error));
  WavReader reader;
  ASSERT_TRUE(reader.open(folder.path() + "/a.wav", error)) << error;
  EXPECT_EQ(reader.frames(), 1000u);
  std::vector<float> left(333), right(333);
  // One output array a channel: read de-interleaves into them.
  float* channels[] = {left.data(), right.data()};
  size_t at = 0, got = 0;
  do {
    ASSERT_TRUE(reader.read(channels, 333, got, error)) << error;
    for (size_t i = 0; i < got; ++i) {
      ASSERT_NEAR(left[i], audio.samples[2 * (at + i)], 1e-6f);
      ASSERT_NEAR(right[i], audio.samples[2 * (at + i) + 1], 1e-6f);
    }
    at += got;
  } while (got > 0);
  EXPECT_EQ(at, 1000u);
  EXPECT_EQ(reader.framesLeft(), 0u);
}

// The size a data chunk declares against the bytes behind it: 16-bit mono,
// so two bytes a frame.
TEST(WavReader, TakesTheFramesThereAreAndSaysWhenThatIsNotWhatTheHeaderDeclares) {
  struct Case {
    const char* form;  // RIFF or RF64 (with a ds64 chunk)
    std::uint32_t declared;
    std::uint64_t ds64Declared;
    std::size_t present;  // bytes
    std::uint64_t frames;
    std::string warning;
  };
  const std::string unset = "the data chunk's size is not set; reading to the end of the file (";
  // 61 bytes hold 30 whole frames, and the odd byte is dropped. A declared size of 0 or of all
  // ones counts as unset, and the reader takes what is present. In RF64 the all-ones data size
  // defers to ds64, where 0 counts as unset too.
  for (const Case& c : std::vector<Case>{
           {"RIFF", 200, 0, 200, 100, ""},
           {"RIFF", 200, 0, 61, 30, "the data chunk ends early: 30 frames of the 100 its header declares"},
           {"RIFF", 0, 0, 200, 100, unset + "100 frames)"},
           {"RIFF", 0xFFFFFFFFu, 0, 200, 100, unset + "100 frames)"},
           {"RIFF", 0, 0, 0, 0, ""},
           {"RF64", 0xFFFFFFFFu, 200, 200, 100, ""},
           {"RF64", 0xFFFFFFFFu, 400, 200, 100, "the data chunk ends early: 100 frames of the 200 its header declares"},
           {"RF64", 0xFFFFFFFFu, 0, 200, 100, unset + "100 frames)"}}) {
    SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.declared) + " " + std::to_string(c.present));
    std::vector<std::uint8_t> b;
    putText(b, c.form);
    // Every case uses the same all-ones form size, so the data size fields alone decide the frames
    // and the warning.
    put32(b, 0xFFFFFFFFu);
    putText(b, "WAVE");
    if (std::string(c.form) == "RF64") {
      putText(b, "ds64");
      // 28 bytes: 8 for the form size, 8 for the data size, 8 for the frame count, 4 for the table
      // count.
      put32(b, 28);
      put32(b, 0), put32(b, 0);  // RIFF size
      // Low half of the 64-bit data size; the high half is 0.
      put32(b, static_cast<std::uint32_t>(c.ds64Declared)), put32(b, 0);
      put32(b, 0), put32(b, 0), put32(b, 0);  // frames, no table
    }
    chunk(b, "fmt ", plainFormat(1, 1, 16));
    putText(b, "data");
    put32(b, c.declared);
    // The data bytes end the buffer with no pad byte, so present is exactly what follows the data
    // header.
    for (std::size_t i = 0; i < c.present; ++i) b.push_back(static_cast<std::uint8_t>(i));
    WavReader reader;
    std::string error;
    ASSERT_TRUE(reader.openMemory(b.data(), b.size(), error)) << error;
    EXPECT_EQ(reader.frames(), c.frames);
    EXPECT_EQ(reader.warning(), c.warning);
  }
}

TEST(WavReader, LooksAsFarAsAMegabyteOfChunkHeadersForTheFormat) {
  // Each empty JUNK chunk is 8 bytes, so 131072 of them fill a megabyte: 5000 stay inside that
  // limit and 140000 go past it.
  for (const auto& [chunks, found] : std::vector<std::pair<int, bool>>{{5000, true}, {140000, false}}) {
    std::vector<std::uint8_t> body;
    for (int i = 0; i < chunks; ++i) chunk(body, "JUNK", {});
    chunk(body, "fmt ", plainFormat(1, 1, 16));
    chunk(body, "data", {1, 0, 2, 0});
    const std::vector<std::uint8_t> bytes = riff(body);
    WavReader reader;
    std::string error;
    EXPECT_EQ(reader.openMemory(bytes.data(), bytes.size(), error), found) << chunks;
    // The four data bytes are two 16-bit mono frames.
    if (found) EXPECT_EQ(reader.frames(), 2u);
    else EXPECT_EQ(error, "no format chunk in its first 131072 chunks (no more are read)");
  }
}
