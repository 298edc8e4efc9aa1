#pragma once

// The tarvofx-host program run as a separate process, as a person runs it,
// for the tests that need the process itself: its exit status, peak memory,
// standard streams, limits and signals. A fixture for every test program
// file that runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileBytes.h"
#include "PluginPath.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"
#include "tools/tarvofx-host/WavFormat.h"
#include "tools/tarvofx-host/WavWriter.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int exitCode = -1;  // 128 + the signal for a process a signal ended
  int signal = 0;
  long peakKilobytes = 0;  // resident memory
  std::string err, out;
};

using filebytes::bytesOf;
using filebytes::presetBytes;
using filebytes::writeBytes;
using filebytes::textOf;

// How the program is started.
struct Launch {
  rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes, as a full disk would
  std::vector<int> closed;               // standard descriptors closed
  bool asOrdinaryUser = false;           // "nobody" when the test runs as root
  // Standard output: a file, /dev/full, a pipe nobody reads, or a pipe the
  // test reads to its end (Outcome::out either way).
  // readWrite: `outputFile`, opened for reading and writing as it is (1<>file).
  enum class Output { file, full, closedPipe, pipe, readWrite } output = Output::file;
  std::string outputFile;
  // output: 2>&1; unwritable: /dev/null opened for reading (2</dev/null).
  enum class Errors { file, pipe, output, unwritable } errors = Errors::file;
  std::string input;  // standard input, opened for reading (empty: the test's own)
  rlim_t openFiles = RLIM_INFINITY;  // descriptors the process may have
  rlim_t addressSpace = RLIM_INFINITY;  // bytes of memory it may map (ulimit -v)
  // Files opened for writing at these descriptor numbers (3>file), after
  // those in `closed` are closed.
  std::vector<std::pair<int, std::string>> opened;
  std::string directory;  // where it starts (empty: the test's own)
  int signalWhileWriting = 0;  // sent once the output's temporary holds some sound
  // Sent while the program waits between replacing the output and the
  // state (it tells the test through a socket and waits for its answer),
  // or where `pauseVariable` says.
  int signalAtCommit = 0;
  std::string pauseVariable = "TARVOFX_HOST_COMMIT_PAUSE_FD";
  std::vector<int> ignored;  // ignored from the start, as nohup does
  std::string watched;      // the folder of the output's temporary (empty: the test's folder)
  std::function<void()> beforeSignal;  // done once the temporary holds some sound
  // Another copy of the program and of the plug-in bundle (empty: the built ones).
  std::string program, plugin;
  // Variables set (or, given nothing, removed) in the program's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// The test's environment with `changes` made, as execve takes it.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& c) {
      return entry.rfind(c.first + "=", 0) == 0;
    });
    if (!changed) entries.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

class HostProgramTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return folder.path() + "/" + name; }

  // Runs the program with the plug-in.
  Outcome run(std::vector<std::string> args, const Launch& launch = {}) {
    args.insert(args.begin(), {launch.program.empty() ? TARVOFX_HOST_PROGRAM : launch.program,
                               "--plugin", launch.plugin.empty() ? kPluginPath : launch.plugin});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int meet[2] = {-1, -1};
    auto changes = launch.environment;
    if (launch.signalAtCommit != 0) {
      EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, meet), 0);
      changes.emplace_back(launch.pauseVariable, std::to_string(meet[1]));
    }
    std::vector<std::string> environment = environmentWith(changes);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string errFile = file("stderr.txt"), outFile = file("stdout.txt");
    int pipeEnds[2] = {-1, -1}, errEnds[2] = {-1, -1};
    if (launch.output == Launch::Output::closedPipe || launch.output == Launch::Output::pipe) {
      EXPECT_EQ(::pipe(pipeEnds), 0);
    }
    if (launch.output == Launch::Output::closedPipe) {
      ::close(pipeEnds[0]);  // nobody will read
      pipeEnds[0] = -1;
    }
    if (launch.errors == Launch::Errors::pipe) {
      EXPECT_EQ(::pipe(errEnds), 0);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = launch.output == Launch::Output::full        ? ::open("/dev/full", O_WRONLY)
                    : launch.output == Launch::Output::readWrite ? ::open(launch.outputFile.c_str(), O_RDWR)
                    : pipeEnds[1] >= 0                           ? pipeEnds[1]
                                       : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = launch.errors == Launch::Errors::pipe         ? errEnds[1]
                    : launch.errors == Launch::Errors::output     ? ::dup(o)
                    : launch.errors == Launch::Errors::unwritable ? ::open("/dev/null", O_RDONLY)
                                                                  : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::close(o);
      ::close(e);
      for (const int end : {pipeEnds[0], errEnds[0]})
        if (end >= 0) ::close(end);
      if (!launch.input.empty()) {
        const int i = ::open(launch.input.c_str(), O_RDONLY);
        ::dup2(i, 0);
        ::close(i);
      }
      for (const int fd : launch.closed) ::close(fd);
      for (const auto& [number, path] : launch.opened) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd != number) {
          ::dup2(fd, number);
          ::close(fd);
        }
      }
      if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(125);
      if (meet[0] >= 0) ::close(meet[0]);
      // As a shell starts a program: default signal handling, nothing blocked.
      for (const int s : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                          SIGVTALRM, SIGXCPU})
        ::signal(s, SIG_DFL);
      for (const int s : launch.ignored) ::signal(s, SIG_IGN);
      // A signal that dumps core leaves none behind.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const rlimit files{launch.openFiles, launch.openFiles};
      if (launch.openFiles != RLIM_INFINITY) ::setrlimit(RLIMIT_NOFILE, &files);
      const rlimit memory{launch.addressSpace, launch.addressSpace};
      if (launch.addressSpace != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &memory);
      if (launch.asOrdinaryUser && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    if (errEnds[1] >= 0) ::close(errEnds[1]);
    if (meet[1] >= 0) {
      ::close(meet[1]);
      // The byte comes when the program has replaced the output; nothing
      // comes when it ends before.
      char byte = 0;
      if (::read(meet[0], &byte, 1) == 1) {
        ::kill(pid, launch.signalAtCommit);
        EXPECT_EQ(::write(meet[0], "g", 1), 1);
      } else {
        ADD_FAILURE() << "the program never reached the commit";
      }
      ::close(meet[0]);
    }
    if (launch.signalWhileWriting != 0) {
      const std::string watched = launch.watched.empty() ? folder.path() : launch.watched;
      // Up to a minute for the render to get going.
      for (int i = 0; i < 6000 && !temporaryHolds(watched, 256 * 1024); ++i) ::usleep(10000);
      EXPECT_TRUE(temporaryHolds(watched, 256 * 1024)) << "the render never started";
      if (launch.beforeSignal) launch.beforeSignal();
      ::kill(pid, launch.signalWhileWriting);
    }
    Outcome outcome;
    const auto piped = drain(pipeEnds[0], errEnds[0]);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.err = errEnds[0] >= 0 ? piped.second : textOf(errFile);
    outcome.out = pipeEnds[0] >= 0                              ? piped.first
                  : launch.output == Launch::Output::readWrite ? textOf(launch.outputFile)
                                                               : textOf(outFile);
    fs::remove(errFile);
    fs::remove(outFile);
    return outcome;
  }

  // Everything written into two pipes (-1: none) until both are closed,
  // read as it comes so the writer never waits.
  static std::pair<std::string, std::string> drain(int first, int second) {
    std::pair<std::string, std::string> got;
    pollfd fds[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    std::string* into[2] = {&got.first, &got.second};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        ADD_FAILURE() << "poll: " << std::strerror(errno);
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          into[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
        }
      }
    }
    return got;
  }

  // Whether a hidden temporary file in the folder holds at least `bytes`.
  static bool temporaryHolds(const std::string& folder, std::uintmax_t bytes) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().filename().string().starts_with(".") && e.is_regular_file(ec) &&
          e.file_size(ec) >= bytes)
        return true;
    return false;
  }

  std::vector<std::string> filesHere() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A stereo sine of `seconds` (16-bit at 48 kHz unless told), written in blocks.
  std::string writeSine(const std::string& name, double seconds, float level = 0.5f,
                        const WavFormat& format = {WavFormat::Encoding::pcm16, 2, 48000}) {
    WavWriter writer;
    std::string error;
    EXPECT_TRUE(writer.open(file(name), format, error)) << error;
    std::vector<float> left(48000), right(48000);
    const float* channels[] = {left.data(), right.data()};
    const auto frames = static_cast<size_t>(seconds * format.sampleRate);
    for (size_t at = 0; at < frames; at += 48000) {
      const size_t n = std::min<size_t>(48000, frames - at);
      for (size_t i = 0; i < n; ++i) {
        left[i] = level * std::sin(static_cast<float>(at + i) * 0.05f);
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
