#include "tools/tarvofx-host/OwnDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

int standardOutput = STDOUT_FILENO;
int standardError = STDERR_FILENO;

// "N" of a text that is only digits (and short enough to be a descriptor).
int descriptorNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The number when `path` (made plain: no ".", "..", doubled slashes) is one
// of the descriptor folders' entries.
int entryNumber(const std::string& path) {
  const std::string plain = std::filesystem::path(path).lexically_normal().string();
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(own)})
    if (plain.size() > folder.size() && plain.compare(0, folder.size(), folder) == 0)
      return descriptorNumber(std::string_view(plain).substr(folder.size()));
  return -1;
}

}  // namespace

int OwnDescriptor::named(const std::string& path) {
  if (path.empty()) return -1;
  std::string at = path;
  // The links of the way there, as the kernel follows them (/dev/stdout is a
  // link to /proc/self/fd/1), read but not their last step: that one leads
  // to the descriptor's file, which the path does not name.
  for (int hop = 0; hop < 40; ++hop) {
    const int n = entryNumber(at);
    if (n >= 0) return n;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    char link[PATH_MAX + 1];
    const ssize_t length = ::readlink(at.c_str(), link, PATH_MAX);
    if (length <= 0) return -1;
    const std::string to(link, static_cast<std::size_t>(length));
    const std::string folder = std::filesystem::path(at).parent_path().string();
    at = to[0] == '/' ? to : (folder.empty() ? "." : folder) + "/" + to;
  }
  return -1;
}

int OwnDescriptor::actual(int number) {
  if (number == STDOUT_FILENO) return standardOutput;
  if (number == STDERR_FILENO) return standardError;
  return number;
}

bool OwnDescriptor::stat(const std::string& path, struct stat& st) {
  const int n = named(path);
  if (n < 0) return ::stat(path.c_str(), &st) == 0;
  const int fd = actual(n);
  if (fd < 0) {
    errno = EBADF;
    return false;
  }
  return ::fstat(fd, &st) == 0;
}

void OwnDescriptor::moveStandard(int output, int error) {
  standardOutput = output;
  standardError = error;
}
