#include "tools/tarvofx-host/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary files still open, for the signal handler: a slot's path is
// filled in before it is marked in use, and it is marked free before it is
// given out again.
constexpr int kSlots = 8;
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> used{false};
  char path[PATH_MAX + 1] = {};
};
Slot slots[kSlots];

int keep(const std::string& temporary) {
  if (temporary.size() > PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slots[i].path, temporary.c_str(), temporary.size() + 1);
    slots[i].used.store(true);
    return i;
  }
  return -1;
}

void release(int slot) {
  if (slot < 0) return;
  slots[slot].used.store(false);
  slots[slot].taken.store(false);
}

void removeTemporaries(int signal) {
  for (auto& slot : slots)
    if (slot.used.load()) ::unlink(slot.path);
  // The handler was reset to the default on entry: end as the signal would.
  ::raise(signal);
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::fail(const std::string& what, std::string& error) {
  error = what + " " + path_ + ": " + std::strerror(errno);
  discard();
  return false;
}

std::string ReplacementFile::resolve(const std::string& path) {
  std::string target = path;
  // As many links as the kernel follows; a longer chain is left to fail.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char link[PATH_MAX + 1];
    const ssize_t n = ::readlink(target.c_str(), link, PATH_MAX);
    if (n <= 0) break;
    const std::string to(link, static_cast<size_t>(n));
    target = to[0] == '/' ? to : folderOf(target) + "/" + to;
  }
  return target;
}

bool ReplacementFile::checkWritable(const std::string& path, std::string& error) {
  const std::string target = resolve(path);
  if (target.empty() || target.back() == '/') {
    error = path + " names a folder, not a file";
    return false;
  }
  struct stat st {};
  // A chain of links that never ends at a file (a loop) is not replaced.
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    error = "cannot write " + path + ": " + std::strerror(ELOOP);
    return false;
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = path + " exists and is not a regular file";
      return false;
    }
    // Renaming over a file the user may not write would replace it anyway.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  const std::string folder = folderOf(target);
  int reason = 0;
  if (::stat(folder.c_str(), &st) != 0)
    reason = errno;
  else if (!S_ISDIR(st.st_mode))
    reason = ENOTDIR;
  else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    reason = errno;
  if (reason != 0) {
    error = "cannot write beside " + path + ": " + std::strerror(reason);
    return false;
  }
  return true;
}

bool ReplacementFile::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  if (!checkWritable(path, error)) return false;
  const std::string target = resolve(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    mode_ = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  // Hidden, beside the target, so the rename stays within one file system;
  // a short name, so any name the folder takes can be the target's.
  std::string pattern = folderOf(target) + "/.tarvofx-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot write beside " + path + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  slot_ = keep(temporary_);
  path_ = target;
  return true;
}

bool ReplacementFile::write(const void* bytes, std::size_t size, std::string& error) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write", error);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacementFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t size,
                              std::string& error) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write", error);
    p += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplacementFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = "nothing written to " + path_;
    return false;
  }
  if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) return fail("cannot write", error);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fd_ = -1;
    return fail("cannot write", error);
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) return fail("cannot replace", error);
  release(slot_);
  slot_ = -1;
  temporary_.clear();
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  release(slot_);
  slot_ = -1;
  temporary_.clear();
}

void ReplacementFile::removeTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = removeTemporaries;
  sigemptyset(&action.sa_mask);
  // Reset to the default on entry and not blocked, so the handler's raise()
  // ends the process with that signal's status.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool ReplacementFile::replace(const std::string& path, const void* bytes, std::size_t size,
                              std::string& error) {
  ReplacementFile file;
  return file.open(path, error) && file.write(bytes, size, error) && file.commit(error);
}
