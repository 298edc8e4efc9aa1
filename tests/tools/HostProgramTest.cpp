// The tarvofx-host program run as a separate process, as a person runs it:
// its peak memory, and what a write that fails half-way leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PluginPath.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"
#include "tools/tarvofx-host/WavFile.h"
#include "tools/tarvofx-host/WavWriter.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int exitCode = -1;
  long peakKilobytes = 0;  // resident memory
  std::string err;
};

std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostProgramTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return folder.path() + "/" + name; }

  // Runs the program with the plug-in; `fileSizeLimit` (bytes) as a full disk would.
  Outcome run(std::vector<std::string> args, rlim_t fileSizeLimit = RLIM_INFINITY) {
    args.insert(args.begin(), {TARVOFX_HOST_PROGRAM, "--plugin", kPluginPath});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errFile = file("stderr.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int n = ::open("/dev/null", O_WRONLY);
      ::dup2(n, 1);
      ::dup2(e, 2);
      // A write past the limit then fails with EFBIG instead of a signal.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.err = textOf(errFile);
    fs::remove(errFile);
    return outcome;
  }

  // A 16-bit stereo sine of `seconds`, written in blocks.
  std::string writeSine(const std::string& name, double seconds) {
    WavWriter writer;
    std::string error;
    EXPECT_TRUE(writer.open(file(name), WavFormat{WavFormat::Encoding::pcm16, 2, 48000}, error)) << error;
    std::vector<float> left(48000), right(48000);
    const float* channels[] = {left.data(), right.data()};
    const auto frames = static_cast<size_t>(seconds * 48000);
    for (size_t at = 0; at < frames; at += 48000) {
      const size_t n = std::min<size_t>(48000, frames - at);
      for (size_t i = 0; i < n; ++i) {
        left[i] = 0.5f * std::sin(static_cast<float>(at + i) * 0.05f);
        right[i] = -left[i];
      }
      EXPECT_TRUE(writer.write(channels, n, error)) << error;
    }
    EXPECT_TRUE(writer.commit(error)) << error;
    return file(name);
  }

  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  testsupport::TempFolder folder;
};

}  // namespace

TEST_F(HostProgramTest, MemoryDoesNotGrowWithTheFilesLength) {
  writeSine("short.wav", 2);
  writeSine("long.wav", 40);  // 7.7 MB of samples, 15 MB as floats
  const Outcome shortRun = run({"--in", file("short.wav"), "--out", file("short-out.wav")});
  const Outcome longRun = run({"--in", file("long.wav"), "--out", file("long-out.wav")});
  ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
  ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
  EXPECT_EQ(fs::file_size(file("long-out.wav")), fs::file_size(file("long.wav")));
  // Twenty times the sound in the same memory, give or take a few megabytes.
  EXPECT_LT(longRun.peakKilobytes - shortRun.peakKilobytes, 4 * 1024)
      << shortRun.peakKilobytes << " kB for 2 s, " << longRun.peakKilobytes << " kB for 40 s";
}

TEST_F(HostProgramTest, AWriteThatFailsLeavesTheEarlierFileAsItWas) {
  writeSine("in.wav", 3);  // 576 kB of samples
  writeSine("out.wav", 0.5);
  const std::string earlier = textOf(file("out.wav"));
  const Outcome outcome = run({"--in", file("in.wav"), "--out", file("out.wav")}, 200 * 1024);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err.rfind("tarvofx-host: cannot write " + file("out.wav") + ": File too large", 0), 0u)
      << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(textOf(file("out.wav")), earlier);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"in.wav", "out.wav"}));  // no temporary left

  // With room, the same command replaces it.
  const Outcome fine = run({"--in", file("in.wav"), "--out", file("out.wav")});
  ASSERT_EQ(fine.exitCode, 0) << fine.err;
  std::string error;
  const auto audio = WavFile::read(file("out.wav"), error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(audio->frames(), 3u * 48000);
}
