#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "tools/tarvofx-host/HostCommandLine.h"
#include "tools/tarvofx-host/SignalCleanup.h"

namespace {

// An unbuffered stream buffer over a file descriptor; remembers the first
// write that failed.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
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

// Descriptors 0 to 2 open for the life of the process: a file opened later
// must never become "standard error" for the plug-in's log to write into.
void openStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
}

}  // namespace

// Loads the Tarvo FX plug-in and pulls sound files through it; see
// HostCommandLine.h for the options.
//
// The plug-in logs to standard error and standard output as it works;
// unless --verbose asks for that, it goes to /dev/null, so the program's own
// output and messages stand alone.
int main(int argc, char** argv) {
  openStandardDescriptors();
  // An interrupted render leaves no temporary file; a file-size limit is a
  // failed write (the earlier file stays) and a closed pipe on stdout a
  // failed write too, not the end of the process.
  SignalCleanup::install();
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string> args(argv + 1, argv + argc);
  int ownOut = STDOUT_FILENO, ownErr = STDERR_FILENO;
  if (std::find(args.begin(), args.end(), "--verbose") == args.end()) {
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int err = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (quiet >= 0 && out >= 0 && err >= 0 && ::dup2(quiet, STDOUT_FILENO) >= 0 &&
        ::dup2(quiet, STDERR_FILENO) >= 0) {
      ownOut = out;
      ownErr = err;
    }
    if (quiet > STDERR_FILENO) ::close(quiet);
  }
  DescriptorBuffer outBuffer(ownOut), errBuffer(ownErr);
  std::ostream out(&outBuffer), err(&errBuffer);
  HostTerminal terminal;
  terminal.progress = ::isatty(ownErr) == 1;
  if (terminal.progress) terminal.fd = ownErr;
  int code = runHost(args, out, err, terminal);
  // Output nobody reads any more (a closed pipe) is the reader's choice;
  // any other failure to write it (a full disk) fails the command.
  if (outBuffer.failure() != 0 && outBuffer.failure() != EPIPE && code == 0) {
    err << "tarvofx-host: cannot write to standard output: " << std::strerror(outBuffer.failure())
        << "\n";
    code = 1;
  }
  return code;
}
