#include "tools/tarvofx-host/StandardStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/tarvofx-host/OwnDescriptor.h"

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool StandardStreams::setUp(const HostOptions& options, std::string& error) {
  // Descriptors 0 to 2 open for the life of the process: a file opened
  // later must never become "standard error" for the plug-in's log to write
  // into. One that was closed when the program started stays closed to the
  // outputs (OwnDescriptor), and to the program's own lines: their copy is
  // /dev/null open for reading, so writing them fails as it would have.
  bool wasOpen[3] = {true, true, true};
  for (int fd = 0; fd <= 2; ++fd) {
    wasOpen[fd] = OwnDescriptor::wasOpen(fd);
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }

  // The streams the outputs take: the one they name, and any other standard
  // stream into the same file or pipe (2>&1).
  struct stat out {}, err {};
  const bool hasOut = wasOpen[1] && ::fstat(STDOUT_FILENO, &out) == 0;
  const bool hasErr = wasOpen[2] && ::fstat(STDERR_FILENO, &err) == 0;
  bool outTaken = false, errTaken = false;
  if (!options.help)
    for (const std::string* path : {&options.out, &options.saveState}) {
      const int n = OwnDescriptor::named(*path);
      struct stat st {};
      if (n < 0 || !OwnDescriptor::wasOpen(n) || ::fstat(n, &st) != 0) continue;
      outTaken = outTaken || n == STDOUT_FILENO || (hasOut && sameFile(st, out));
      errTaken = errTaken || n == STDERR_FILENO || (hasErr && sameFile(st, err));
    }

  // (0 to 2 being open, what is opened now is above them.)
  auto own = [&](int fd) {
    return wasOpen[fd] ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  };
  const int ownOut = own(STDOUT_FILENO);
  const int ownErr = ownOut < 0 ? -1 : own(STDERR_FILENO);
  const int quiet = ownErr < 0 ? -1 : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) {
    error = std::strerror(errno);
    for (const int fd : {ownOut, ownErr})
      if (fd >= 0) ::close(fd);
    return false;
  }
  report_ = !outTaken ? ownOut : !errTaken ? ownErr : -1;
  messages_ = !errTaken ? ownErr : !outTaken ? ownOut : -1;
  failures_ = ownErr;
  reportOnOutput_ = report_ == ownOut;

  // The plug-in's log: nowhere, or with --verbose where it always went
  // unless an output took that stream.
  const int logOut = !options.verbose ? quiet : !outTaken ? STDOUT_FILENO : messages_ >= 0 ? messages_ : quiet;
  const int logErr = !options.verbose ? quiet : !errTaken ? STDERR_FILENO : messages_ >= 0 ? messages_ : quiet;
  if (logOut != STDOUT_FILENO) ::dup2(logOut, STDOUT_FILENO);
  if (logErr != STDERR_FILENO) ::dup2(logErr, STDERR_FILENO);
  ::close(quiet);
  OwnDescriptor::moveStandard(wasOpen[1] ? ownOut : -1, wasOpen[2] ? ownErr : -1);
  return true;
}
