/*
 * Checks the file and path helpers: byte-exact readFile and writeFile, writeStringToFile with its
 * log lines, dataPath and docsPath resolution, and the getSeconds and sleepMillis timers. Tests
 * work in temporary folders from the support headers, and LogCapture and StreamCapture collect the
 * log or standard output so messages can be compared exactly. Expected data paths are built from
 * the folder of the running test program, found through /proc/self/exe. The timing tests move the
 * shared Globals::startTime, from which getSeconds counts.
 */
#include "framework/core/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {
std::string contents(const std::string& path) {
  // Binary mode and rdbuf read every byte, including NUL, so comparisons are exact.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Resolves the link to the running test binary, which needs the Linux /proc file system.
fs::path programFolder() { return fs::canonical("/proc/self/exe").parent_path(); }
std::string programName() { return fs::canonical("/proc/self/exe").filename().string(); }
}  // namespace

TEST(Files, ReadFileGivesTheBytesExactlyAsStored) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/f";
  // Blanks, newlines, NUL and high bytes must survive; also past one chunk.
  std::string stored = std::string(" \t\r\n\0\xFF x", 8);
  stored += std::string(40000, '\n');
  std::ofstream(path, std::ios::binary) << stored;
  // Seeding out shows that readFile replaces its contents rather than appending.
  Bytes out = {1, 2, 3};
  EXPECT_TRUE(readFile(path, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), stored);

  // An empty file counts as success and leaves out empty.
  std::ofstream(folder.path() + "/empty", std::ios::binary);
  EXPECT_TRUE(readFile(folder.path() + "/empty", out));
  EXPECT_TRUE(out.empty());
}

// Each line names the file and the system's reason.
TEST(Files, ReadFileFailuresAreReportedOnStandardOutput) {
  testsupport::TempFolder folder;
  Bytes out = {1, 2, 3};
  {
    testsupport::StreamCapture stdoutCapture(1);
    EXPECT_FALSE(readFile(folder.path() + "/missing", out));
    EXPECT_EQ(stdoutCapture.text(),
              "cannot open file " + folder.path() + "/missing: " + std::strerror(ENOENT) + "\n");
  }
  // A failed open still leaves out emptied.
  EXPECT_TRUE(out.empty());
  // A folder opens but cannot be read: a failure, not an empty file.
  testsupport::StreamCapture stdoutCapture(1);
  EXPECT_FALSE(readFile(folder.path(), out));
  // The folder opens, so its failure comes from reading: the message names the read, with EISDIR
  // as the reason.
  EXPECT_EQ(stdoutCapture.text(), "read error in " + folder.path() + ": " + std::strerror(EISDIR) + "\n");
}

TEST(Files, WriteFileReplacesTheWholeFile) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/f";
  ASSERT_TRUE(writeFile(path, Bytes(100, 'x')));
  // Writing 3 bytes over 100 must truncate the file, and the NUL byte must survive.
  ASSERT_TRUE(writeFile(path, Bytes{'a', 0, 'b'}));
  EXPECT_EQ(contents(path), std::string("a\0b", 3));
  ASSERT_TRUE(writeFile(path, Bytes{}));
  EXPECT_EQ(fs::file_size(path), 0u);
  // Unlike writeStringToFile below, writeFile reports a failure only through its result and logs
  // nothing.
  testsupport::LogCapture quiet;
  EXPECT_FALSE(writeFile(folder.path() + "/no/such/folder", Bytes{1}));
  EXPECT_EQ(quiet.text(), "");
}

TEST(Files, WriteStringToFileLogsEachFailure) {
  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/t.txt";
  ASSERT_TRUE(writeStringToFile(path, "longer text\n"));
  ASSERT_TRUE(writeStringToFile(path, "short"));
  EXPECT_EQ(contents(path), "short");

  testsupport::LogCapture capture;
  const std::string bad = folder.path() + "/missing/t.txt";
  EXPECT_FALSE(writeStringToFile(bad, "x"));
  EXPECT_EQ(capture.text(),
            "[error] writeStringToFile() open failed: " + bad + ": " + std::strerror(ENOENT) + "\n");
}

TEST(Files, DataPathResolvesInTheBundleDataFolder) {
  testsupport::LogCapture capture;
  {
    // With the override variable removed for this block, names resolve in a data folder beside the
    // test program; an empty identifier behaves as none.
    testsupport::ScopedEnvironmentVariable noOverride("TARVOFX_DATA_DIR", std::nullopt);
    EXPECT_EQ(dataPath("cog.svg"), programFolder().string() + "/data/cog.svg");
    EXPECT_EQ(dataPath("factory-presets", ""), programFolder().string() + "/data/factory-presets");
  }
  testsupport::TempDataFolder data;
  // Once a temporary data folder is in place, plain names resolve inside it.
  EXPECT_EQ(dataPath("cog.svg"), data.path() + "/cog.svg");
  // Absolute paths come back unchanged whatever identifier is given.
  for (const std::string& id : {std::string(), std::string("com.example.other"), programName()})
    EXPECT_EQ(dataPath("/abs/x.svg", id), "/abs/x.svg") << id;
  EXPECT_EQ(capture.text(), "");  // the plain forms log nothing
}

TEST(Files, DataPathWithABundleIdentifier) {
  testsupport::TempDataFolder data;
  {
    testsupport::LogCapture capture;
    // An unknown identifier returns the name unchanged, after logging the identifier joined to the
    // message with no space.
    EXPECT_EQ(dataPath("x.svg", "com.example.none"), "x.svg");
    EXPECT_EQ(capture.text(), "[error] Going for bundlecom.example.none\n");
  }
  // A loaded module is a bundle; this program is the main one, whose data
  // folder follows the override.
  const std::string program = programName();
  testsupport::LogCapture capture;
  // The program's own name finds the main bundle, whose path also follows the temporary data
  // folder and is logged as the final path.
  EXPECT_EQ(dataPath("x.svg", program), data.path() + "/x.svg");
  EXPECT_EQ(capture.text(), "[error] Going for bundle" + program + "\n[error] final path: " +
                                data.path() + "/x.svg\n");
}

TEST(Files, DocsPathIsInTheDocumentsFolder) {
  testsupport::TempDocumentsFolder docs;
  EXPECT_EQ(docsPath("a"), docs.path() + "/a");
  EXPECT_EQ(docsPath("tarvofx/presets"), docs.path() + "/tarvofx/presets");
}

TEST(Files, SecondsCountFromTheStartTime) {
  // Moving the origin to now makes the count start near zero.
  Globals::startTime = std::chrono::steady_clock::now();
  const float first = getSeconds();
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 0.5f);
  sleepMillis(20);
  const float second = getSeconds();
  // Checking against 0.019 rather than 0.020 leaves room for float rounding of the difference.
  EXPECT_GE(second, first + 0.019f);
  // A later origin moves the count back.
  Globals::startTime = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  EXPECT_LT(getSeconds(), -9.0f);
}

TEST(Files, SecondsCountFromTheProgramsStartBeforeTheFirstFrame) {
  // In a freshly started copy of this program, where no test has moved the
  // origin yet: the count starts near 0, not at the machine's uptime.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if startTime was already set on first use and the count is below a
  // minute.
  EXPECT_EXIT(
      {
        const float seconds = getSeconds();
        const bool set = Globals::startTime != std::chrono::steady_clock::time_point{};
        std::exit(set && seconds >= 0.0f && seconds < 60.0f ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Files, SleepMillisOfNothingReturns) {
  // Negative and zero durations must return; reaching SUCCEED is the whole check.
  sleepMillis(-5);
  sleepMillis(0);
  SUCCEED();
}
