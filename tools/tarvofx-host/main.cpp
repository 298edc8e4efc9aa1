#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tarvofx-host/HostCommandLine.h"
#include "tools/tarvofx-host/HostFailure.h"
#include "tools/tarvofx-host/HostOptions.h"
#include "tools/tarvofx-host/OwnDescriptor.h"
#include "tools/tarvofx-host/SignalCleanup.h"
#include "tools/tarvofx-host/StandardStreams.h"

namespace {

// An unbuffered stream buffer over a file descriptor; remembers the first
// write that failed.
class DescriptorBuffer : public std::streambuf {
 public:
  // -1: writes go nowhere.
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (fd_ < 0) return n;
    std::streamsize done = 0;
    while (done < n) {
      const ssize_t w = ::write(fd_, s + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (failure_ == 0) failure_ = w < 0 ? errno : EIO;
        break;
      }
      done += w;
    }
    return done;
  }

 private:
  int fd_;
  int failure_ = 0;
};

// The plug-in and the files of a command need several descriptors at once
// (a whole command, some ten in all). A process left too few
// (prlimit --nofile) is told so before it starts, with the system's reason,
// instead of failing half-way, where the plug-in skips a preset file it
// cannot open and says nothing.
constexpr int kSpareDescriptors = 16;

bool enoughDescriptors(std::string& error) {
  int held[kSpareDescriptors];
  int count = 0, reason = 0;
  for (; count < kSpareDescriptors; ++count) {
    held[count] = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (held[count] < 0) {
      reason = errno;
      break;
    }
  }
  for (int i = 0; i < count; ++i) ::close(held[i]);
  if (reason == 0) return true;
  rlimit limit {};
  const bool limited = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  error = "too few file descriptors" +
          (limited ? " (at most " + std::to_string(limit.rlim_cur) + " open at once)" : std::string()) +
          ": " + std::strerror(reason);
  return false;
}

// One line on `fd` (-1: nowhere) made without allocating: what ended the
// program when memory ran out. False when it could not be written.
bool tellWithoutMemory(int fd, const char* first, const char* second, const char* third, const char* fourth) {
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "tarvofx-host: %s%s%s%s\n", first, second, third, fourth);
  if (fd < 0 || length <= 0) return false;
  const std::size_t size = std::min(static_cast<std::size_t>(length), sizeof line - 1);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, line + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

// Loads the Tarvo FX plug-in and pulls sound files through it; see
// HostCommandLine.h for the options and StandardStreams.h for where the
// program's own output, its messages and the plug-in's log go.
//
// Whatever goes wrong ends the program with a status that says so and, where
// a line can be written, one line that says why: memory running out, or any
// other exception, anywhere (nothing is replaced then: the files not yet
// committed are discarded on the way out), and a report or listing that
// could not be written to standard output.
int main(int argc, char** argv) {
  StandardStreams streams;
  bool streamsSetUp = false;
  // With both standard streams taken by outputs, messages are kept and
  // written only when the command fails.
  std::ostringstream held;
  // Where a failure is told, the messages held back first.
  auto failureLine = [&](const char* first, const char* second, const char* third, const char* fourth) {
    int fd = STDERR_FILENO;
    if (streamsSetUp && streams.messages() >= 0) fd = streams.messages();
    if (streamsSetUp && streams.messages() < 0) {
      fd = streams.failures();
      const std::string_view kept = held.view();
      for (std::size_t done = 0; done < kept.size();) {
        const ssize_t w = ::write(fd, kept.data() + done, kept.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
      }
    }
    tellWithoutMemory(fd, first, second, third, fourth);
    return 1;
  };
  try {
    setActivity("reading the command line");
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A command line with a mistake is told so by runHost(); this one only
    // says where the outputs go.
    HostOptions options;
    HostOptions::parse(args, options);
    // The descriptors the paths name are judged as they are now, before the
    // program opens any.
    OwnDescriptor::noteStart({options.in, options.out, options.loadState, options.saveState});
    setActivity("setting up standard output and error");
    std::string error;
    if (!streams.setUp(options, error)) {
      const std::string line = "tarvofx-host: cannot set up standard output and error: " + error + "\n";
      [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
      return 1;
    }
    streamsSetUp = true;
    // An interrupted render leaves no temporary file; a file-size limit is a
    // failed write (the earlier file stays) and a closed pipe on stdout a
    // failed write too, not the end of the process.
    SignalCleanup::install();
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    DescriptorBuffer outBuffer(streams.report());
    DescriptorBuffer errBuffer(streams.messages());
    std::ostream out(&outBuffer), err(streams.messages() >= 0 ? static_cast<std::streambuf*>(&errBuffer)
                                                               : held.rdbuf());
    HostTerminal terminal;
    terminal.progress = streams.messages() >= 0 && ::isatty(streams.messages()) == 1;
    if (terminal.progress) terminal.fd = streams.messages();
    // A listing is an output of its own: it needs a stream the outputs
    // have not taken.
    const bool listing = options.help || options.listPresets || options.listParameters;
    int code = 1;
    if (listing && streams.report() < 0) {
      err << "tarvofx-host: the outputs take standard output and error: no stream is left for the listing\n";
      code = 2;
    } else if (enoughDescriptors(error)) {
      code = runHost(args, out, err, terminal);
    } else {
      err << "tarvofx-host: " << error << "\n";
    }
    setActivity("finishing");
    // Output nobody reads any more (a closed pipe) is the reader's choice;
    // any other failure to write it (a full disk, a closed descriptor) fails
    // the command. When an output has taken standard output, the report of
    // a render goes with the messages, and is one of them: a render that
    // delivered its output is not failed for a line that could not be
    // told (standard error unusable, where a line about that would go too).
    // A listing asked for is an output of its own, wherever it goes.
    if (outBuffer.failure() != 0 && outBuffer.failure() != EPIPE && code == 0 &&
        (streams.reportOnOutput() || listing)) {
      err << "tarvofx-host: cannot write to standard " << (streams.reportOnOutput() ? "output" : "error")
          << ": " << std::strerror(outBuffer.failure()) << "\n";
      code = 1;
    }
    if (code != 0 && streams.messages() < 0) {
      DescriptorBuffer failures(streams.failures());
      std::ostream(&failures) << held.view();
    }
    return code;
  } catch (const std::bad_alloc&) {
    return failureLine("out of memory while ", activity(), "", "");
  } catch (const std::exception& e) {
    return failureLine("failed while ", activity(), ": ", e.what());
  } catch (...) {
    return failureLine("failed while ", activity(), "", " (an unknown exception)");
  }
}
