#include "tools/tarvofx-host/OwnDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

namespace {

int standardOutput = STDOUT_FILENO;
int standardError = STDERR_FILENO;

// The descriptors as the program was started: (number, open); empty when
// not noted.
std::vector<std::pair<int, bool>> atStart;
constexpr int kNotedBelow = 64;
// The files of standard input, output and error as the program was started
// (st_ino 0: closed, or not noted).
struct stat standardAtStart[3] = {};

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
// of the descriptor folders' entries as spelt.
int entryNumber(const std::string& path) {
  const std::string plain = std::filesystem::path(path).lexically_normal().string();
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(own)})
    if (plain.size() > folder.size() && plain.compare(0, folder.size(), folder) == 0)
      return descriptorNumber(std::string_view(plain).substr(folder.size()));
  return -1;
}

// The process whose descriptor folder a folder is, its links followed:
// /proc/<pid>/fd or that of one of its threads; -1 for any other folder.
int descriptorFolderOf(std::string_view folder) {
  if (!folder.starts_with("/proc/") || !folder.ends_with("/fd")) return -1;
  const std::string_view inside = folder.substr(6, folder.size() - 9);
  const std::size_t slash = inside.find('/');
  const int process = descriptorNumber(inside.substr(0, slash));
  if (slash == std::string_view::npos) return process;
  const std::string_view rest = inside.substr(slash);
  return rest.starts_with("/task/") && descriptorNumber(rest.substr(6)) >= 0 ? process : -1;
}

// The standard stream (0 to 2) that was open at the start on the file
// `path` leads to, preferring `number`; -1 when none was.
int standardOn(const std::string& path, int number) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  auto same = [&](int n) {
    const struct stat& at = standardAtStart[n];
    return at.st_ino != 0 && at.st_dev == st.st_dev && at.st_ino == st.st_ino;
  };
  if (number >= 0 && number <= 2 && same(number)) return number;
  for (int n = 0; n <= 2; ++n)
    if (same(n)) return n;
  return -1;
}

}  // namespace

int OwnDescriptor::named(const std::string& path) {
  if (path.empty()) return -1;
  std::string at = path;
  // The links of the way there, as the kernel follows them (/dev/stdout is a
  // link to /proc/self/fd/1), but not the descriptor folder's entry itself:
  // that one leads to the descriptor's file, which the path does not name.
  for (int hop = 0; hop < 40; ++hop) {
    const int n = entryNumber(at);
    if (n >= 0) return n;
    if (at.back() == '/') return -1;
    const std::size_t slash = at.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    const std::string name = slash == std::string::npos ? at : at.substr(slash + 1);
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real) == nullptr) return -1;
    const std::string full = std::string(real) + (real[1] == '\0' ? "" : "/") + name;
    const int process = descriptorFolderOf(real);
    if (process == ::getpid()) return descriptorNumber(name);
    // Another process's descriptor (/proc/self/fd of the shell, entered
    // before the program started) is this one's standard stream when it is
    // the same file or pipe: the terminal both write to.
    if (process >= 0) return descriptorNumber(name) >= 0 ? standardOn(full, descriptorNumber(name)) : -1;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    char link[PATH_MAX + 1];
    const ssize_t length = ::readlink(full.c_str(), link, PATH_MAX);
    if (length <= 0) return -1;
    const std::string to(link, static_cast<std::size_t>(length));
    at = to[0] == '/' ? to : std::string(real) + (real[1] == '\0' ? "" : "/") + to;
  }
  return -1;
}

void OwnDescriptor::noteStart(const std::vector<std::string>& paths) {
  for (int n = 0; n <= 2; ++n)
    if (::fstat(n, &standardAtStart[n]) != 0) standardAtStart[n] = {};
  std::vector<int> numbers;
  for (int n = 0; n < kNotedBelow; ++n) numbers.push_back(n);
  for (const std::string& path : paths) {
    const int n = named(path);
    if (n >= kNotedBelow) numbers.push_back(n);
  }
  // Nothing is opened until every number is looked at.
  std::vector<std::pair<int, bool>> noted;
  noted.reserve(numbers.size());
  for (const int n : numbers) noted.emplace_back(n, ::fcntl(n, F_GETFD) >= 0 || errno != EBADF);
  atStart = std::move(noted);
}

bool OwnDescriptor::wasOpen(int number) {
  if (number < 0) return false;
  if (atStart.empty()) return true;
  const auto it = std::find_if(atStart.begin(), atStart.end(), [&](const auto& n) { return n.first == number; });
  return it != atStart.end() && it->second;
}

int OwnDescriptor::actual(int number) {
  if (!wasOpen(number)) return -1;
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

int OwnDescriptor::openForReading(const std::string& path, int flags) {
  const int n = named(path);
  if (n < 0) return ::open(path.c_str(), flags);
  const int fd = actual(n);
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  // Opened afresh through the descriptor as it is now: the file, or the
  // pipe, the program was given at that number.
  return ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags);
}

void OwnDescriptor::moveStandard(int output, int error) {
  standardOutput = output;
  standardError = error;
}
