#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>
#include <streambuf>

#include "tools/tarvofx-host/HostCommandLine.h"

namespace {

// An unbuffered stream buffer over a file descriptor.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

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
      if (w <= 0) break;
      done += w;
    }
    return done;
  }

 private:
  int fd_;
};

}  // namespace

// Loads the Tarvo FX plug-in and pulls sound files through it; see
// HostCommandLine.h for the options.
//
// The plug-in logs to standard error and standard output as it works;
// unless --verbose asks for that, it goes to /dev/null, so the program's own
// output and messages stand alone.
int main(int argc, char** argv) {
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
    if (quiet >= 0) ::close(quiet);
  }
  DescriptorBuffer outBuffer(ownOut), errBuffer(ownErr);
  std::ostream out(&outBuffer), err(&errBuffer);
  HostTerminal terminal;
  terminal.progress = ::isatty(ownErr) == 1;
  return runHost(args, out, err, terminal);
}
