/*
 * Checks the streaming WAV writer, and the file replacement behind it, in a real temporary folder.
 * Each test opens a WavWriter, feeds it mono ramps in blocks through the fixture and commits; the
 * written bytes are then checked directly or read back through WavFile or WavReader. The target
 * changes only at commit, through a temporary file beside it that is removed when a writer goes
 * away without committing. Other tests cover the switch to RF64, refused targets, character
 * devices, and symbolic links followed by ReplacementFile::replace.
 */
#include "tools/tarvofx-host/WavWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FileBytes.h"
#include "support/TempFolder.h"
#include "tools/tarvofx-host/ReplacementFile.h"
#include "tools/tarvofx-host/WavFile.h"
#include "tools/tarvofx-host/WavReader.h"

namespace fs = std::filesystem;
using filebytes::bytesOf;

namespace {

// Little-endian 64-bit value at the offset, built from the top byte down.
std::uint64_t u64At(const std::vector<std::uint8_t>& b, size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// Files in the folder, so a test sees every temporary file left behind.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorted, so lists compare the same whatever order the folder lists them in.
  std::sort(names.begin(), names.end());
  return names;
}

class WavWriterTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return folder.path() + "/" + name; }

  // `frames` of a mono ramp in blocks of 100.
  bool writeRamp(WavWriter& writer, size_t frames, std::string& error) {
    std::vector<float> block(100);
    const float* channels[] = {block.data()};
    for (size_t at = 0; at < frames; at += 100) {
      const size_t n = std::min<size_t>(100, frames - at);
      // Sample i is i/32768, an exact 16-bit code while i is below 32768, so reads can compare
      // exactly.
      for (size_t i = 0; i < n; ++i) block[i] = static_cast<float>(at + i) / 32768.0f;
      // The last block may be shorter: 1001 frames end with a block of 1.
      if (!writer.write(channels, n, error)) return false;
    }
    return true;
  }

  testsupport::TempFolder folder;
  // Mono 16-bit at 48000 Hz: 2 bytes a frame.
  WavFormat mono16{WavFormat::Encoding::pcm16, 1, 48000};
};

}  // namespace

TEST_F(WavWriterTest, StreamedFileHoldsTheSamplesAndAnOddDataChunkIsPadded) {
  WavFormat format{WavFormat::Encoding::pcm24, 1, 44100};
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(file("a.wav"), format, error)) << error;
  ASSERT_TRUE(writeRamp(writer, 1001, error)) << error;
  ASSERT_TRUE(writer.commit(error)) << error;
  const auto bytes = bytesOf(file("a.wav"));
  // 1001 24-bit frames make 3003 data bytes, an odd count, so a pad byte must follow and the file
  // length stays even.
  EXPECT_EQ(bytes.size() % 2, 0u);
  const std::uint32_t riffSize = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24);
  // The RIFF size leaves out only RIFF and the size field itself, and it counts the pad byte.
  EXPECT_EQ(riffSize + 8, bytes.size());
  const auto audio = WavFile::read(file("a.wav"), error);
  ASSERT_TRUE(audio) << error;
  ASSERT_EQ(audio->frames(), 1001u);
  // i/32768 is the 24-bit code i·256, so every value comes back exactly.
  for (size_t i = 0; i < 1001; ++i) ASSERT_EQ(audio->samples[i], static_cast<float>(i) / 32768.0f);
}

TEST_F(WavWriterTest, PastTheRiffLimitTheFileIsCompletedAsRf64) {
  // 1000 mono 16-bit frames are 2000 sample bytes: a 1000-byte limit forces RF64, while
  // kMaxRiffBytes keeps RIFF.
  for (const std::uint64_t limit : {std::uint64_t{1000}, WavWriter::kMaxRiffBytes}) {
    WavWriter writer;
    writer.setMaxRiffBytes(limit);
    std::string error;
    ASSERT_TRUE(writer.open(file("big.wav"), mono16, error)) << error;
    ASSERT_TRUE(writeRamp(writer, 1000, error)) << error;  // 2000 bytes of samples
    ASSERT_TRUE(writer.commit(error)) << error;
    const auto bytes = bytesOf(file("big.wav"));
    const bool rf64 = limit == 1000;
    SCOPED_TRACE(rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(0, std::memcmp(bytes.data(), rf64 ? "RF64\xFF\xFF\xFF\xFF" : "RIFF", rf64 ? 8 : 4));
    // Both forms have a chunk at offset 12: ds64 in RF64 and JUNK in RIFF.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 12, rf64 ? "ds64" : "JUNK", 4));
    if (rf64) {
      // The ds64 body starts at 20 with the form size, then the data size at 28 and the frame
      // count at 36, each 64 bits.
      EXPECT_EQ(u64At(bytes, 20), bytes.size() - 8);  // RIFF size
      EXPECT_EQ(u64At(bytes, 28), 2000u);             // data size
      EXPECT_EQ(u64At(bytes, 36), 1000u);             // frames
      // The data header starts 2008 bytes from the end (8 of header, then 2000 sample bytes), and
      // its 32-bit size is all ones because ds64 holds the real size.
      EXPECT_EQ(0, std::memcmp(bytes.data() + bytes.size() - 2008, "data\xFF\xFF\xFF\xFF", 8));
    }
    WavReader reader;
    ASSERT_TRUE(reader.open(file("big.wav"), error)) << error;
    EXPECT_EQ(reader.frames(), 1000u);
    std::vector<float> samples(1000);
    float* channels[] = {samples.data()};
    size_t got = 0;
    ASSERT_TRUE(reader.read(channels, 1000, got, error));
    ASSERT_EQ(got, 1000u);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(samples[i], static_cast<float>(i) / 32768.0f);
  }
}

TEST_F(WavWriterTest, TheEarlierFileStaysUntilCommitAndATemporaryNeverStays) {
  // Distinct permissions, so the test can check that commit carries them to the new file.
  std::ofstream(file("out.wav")) << "earlier";
  ::chmod(file("out.wav").c_str(), 0640);
  {
    WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(file("out.wav"), mono16, error)) << error;
    ASSERT_TRUE(writeRamp(writer, 500, error));
    EXPECT_EQ(filesIn(folder.path()).size(), 2u);  // the target and the temporary beside it
    EXPECT_EQ(bytesOf(file("out.wav")), std::vector<std::uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // Gone without commit.
  }
  // Only the earlier file remains, untouched, once the uncommitted writer is destroyed.
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(bytesOf(file("out.wav")).size(), 7u);

  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(file("out.wav"), mono16, error)) << error;
  ASSERT_TRUE(writeRamp(writer, 500, error));
  ASSERT_TRUE(writer.commit(error)) << error;
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"out.wav"});
  EXPECT_TRUE(WavFile::read(file("out.wav"), error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(file("out.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions
}

TEST_F(WavWriterTest, RefusesTargetsThatAreNotFiles) {
  fs::create_directory(file("folder"));
  ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0644), 0);
  struct Case {
    std::string path;
    const char* says;
  };
  // A folder and a pipe are refused as targets; a path whose folder is missing fails where the
  // temporary file would be made.
  for (const Case& c : {Case{file("folder"), "is not a regular file"}, Case{file("pipe"), "is not a regular file"},
                        Case{file("no/such/folder.wav"), "cannot write beside"}}) {
    WavWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(c.path, mono16, error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The refusals leave no file behind.
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"folder", "pipe"}));
}

// As cp and sox do: a device is written to, not replaced.
TEST_F(WavWriterTest, ACharacterDeviceIsWrittenInPlace) {
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open("/dev/null", mono16, error, 500)) << error;
  ASSERT_TRUE(writeRamp(writer, 500, error)) << error;
  ASSERT_TRUE(writer.commit(error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // A device that is full says so when the first samples go to it: open()
  // writes nothing, not even the header.
  WavWriter full;
  ASSERT_TRUE(full.open("/dev/full", mono16, error, 500)) << error;
  EXPECT_FALSE(writeRamp(full, 500, error));
  // The message pairs the path with the system's error text.
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

TEST_F(WavWriterTest, ASymbolicLinkIsFollowed) {
  std::ofstream(file("real.wav")) << "earlier";
  fs::create_symlink(file("real.wav"), file("link.wav"));
  std::string error;
  // Replacing through the link writes the file it points to, and the link itself stays a link.
  ASSERT_TRUE(ReplacementFile::replace(file("link.wav"), "new", 3, error)) << error;
  EXPECT_TRUE(fs::is_symlink(file("link.wav")));
  EXPECT_EQ(bytesOf(file("real.wav")), std::vector<std::uint8_t>({'n', 'e', 'w'}));
}

TEST_F(WavWriterTest, ALinkToNothingGetsItsTargetAndALoopOfLinksIsRefused) {
  fs::create_directory(file("sub"));
  // Relative links, resolved from the folder of the link that holds them.
  fs::create_symlink("sub/hop.wav", file("first.wav"));
  fs::create_symlink("target.wav", file("sub/hop.wav"));
  std::string error;
  // first.wav points to sub/hop.wav, which points to target.wav, taken from sub, so the missing
  // file is made as sub/target.wav.
  ASSERT_TRUE(ReplacementFile::replace(file("first.wav"), "new", 3, error)) << error;
  EXPECT_TRUE(fs::is_symlink(file("first.wav")));
  EXPECT_TRUE(fs::is_symlink(file("sub/hop.wav")));
  EXPECT_EQ(bytesOf(file("sub/target.wav")), std::vector<std::uint8_t>({'n', 'e', 'w'}));

  fs::create_symlink("b", file("a"));
  fs::create_symlink("a", file("b"));
  // a and b point at each other: the write is refused with the system's loop message, and both
  // links stay.
  EXPECT_FALSE(ReplacementFile::replace(file("a"), "new", 3, error));
  EXPECT_EQ(error, "cannot write " + file("a") + ": Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(file("a")));
  EXPECT_TRUE(fs::is_symlink(file("b")));
}
