#include "tools/tarvofx-host/ReplacementFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "tools/tarvofx-host/OwnDescriptor.h"
#include "tools/tarvofx-host/SignalCleanup.h"

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name the folder takes; NAME_MAX where it does not say.
std::size_t longestName(const std::string& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// A new, empty file with a hidden random name in the folder, open for
// writing; -1 with errno set when none can be made.
int createTemporary(int folder, std::string& name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random)
      for (auto& r : random) r = static_cast<unsigned char>(std::rand());
    // Short, so any name the folder takes can be the target's.
    name = ".tarvofx-";
    for (const unsigned char r : random) name += letters[r % (sizeof letters - 1)];
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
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
  const int own = OwnDescriptor::named(path);
  if (own >= 0) return streamFor(path, own, error) >= 0;
  const std::string target = resolve(path);
  if (target.empty() || target.back() == '/') {
    error = path + " names a folder, not a file";
    return false;
  }
  auto refuse = [&](int reason) {
    error = "cannot write " + path + ": " + std::strerror(reason);
    return false;
  };
  const std::string folder = folderOf(target);
  if (path.size() >= PATH_MAX || target.size() >= PATH_MAX || nameOf(target).size() > longestName(folder))
    return refuse(ENAMETOOLONG);
  struct stat st {};
  // A chain of links that never ends at a file (a loop) is not replaced.
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return refuse(ELOOP);
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
      error = path + " exists and is not a regular file";
      return false;
    }
    // Renaming over a file the user may not write would replace it anyway.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return refuse(errno);
    if (S_ISCHR(st.st_mode)) return true;
  } else if (errno != ENOENT) {
    return refuse(errno);
  }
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
  const int own = OwnDescriptor::named(path);
  if (own >= 0) {
    const int fd = streamFor(path, own, error);
    if (fd < 0) return false;
    // A copy of its own, closed when done; the stream stays open.
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) return fail("cannot write", error);
    device_ = stream_ = true;
    return true;
  }
  if (!checkWritable(path, error)) return false;
  const std::string target = resolve(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return fail("cannot write", error);
    device_ = true;
    return true;
  }
  if (::stat(target.c_str(), &st) == 0) {
    mode_ = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  const std::string folder = folderOf(target);
  // Read access lets the folder be synced after the rename; without it the
  // folder is held for its name only.
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    error = "cannot write beside " + path + ": " + std::strerror(errno);
    return false;
  }
  {
    // The file exists only while it is registered for removal.
    SignalCleanup::Hold hold;
    fd_ = createTemporary(folder_, temporary_);
    if (fd_ >= 0) slot_ = SignalCleanup::add(folder_, temporary_.c_str());
  }
  if (fd_ < 0) {
    const int reason = errno;
    // A folder that exists but makes no files (/proc) says "no such file".
    error = reason == ENOENT ? "cannot write " + path + ": its folder takes no new files"
                             : "cannot write beside " + path + ": " + std::strerror(reason);
    temporary_.clear();
    discard();
    return false;
  }
  name_ = nameOf(target);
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
  if (stream_) {
    // A pipe cannot seek, and a file opened for appending would take the
    // bytes at its end: a stream is written once, in order.
    errno = ESPIPE;
    return fail("cannot write", error);
  }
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

bool ReplacementFile::finish(std::string& error) {
  if (finished_) return true;
  if (fd_ < 0) {
    error = "nothing written to " + path_;
    return false;
  }
  if (!device_ && (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0)) return fail("cannot write", error);
  // A stream into a file (a shell's "> file") reaches the disk too.
  struct stat st {};
  if (stream_ && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd_) != 0)
    return fail("cannot write", error);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail("cannot write", error);
  finished_ = true;
  return true;
}

bool ReplacementFile::commit(std::string& error) {
  if (!finish(error)) return false;
  if (device_) {
    discard();
    return true;
  }
  if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0)
    return fail("cannot replace", error);
  temporary_.clear();
  // The rename itself reaches the disk with the folder.
  ::fsync(folder_);
  discard();
  return true;
}

void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  SignalCleanup::remove(slot_);
  slot_ = -1;
  temporary_.clear();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  device_ = false;
  stream_ = false;
  finished_ = false;
}

int ReplacementFile::streamFor(const std::string& path, int number, std::string& error) {
  const int fd = OwnDescriptor::actual(number);
  const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    error = "cannot write " + path + ": " + std::strerror(EBADF);
    return -1;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    error = "cannot write " + path + ": it is open for reading only";
    return -1;
  }
  return fd;
}

bool ReplacementFile::replace(const std::string& path, const void* bytes, std::size_t size,
                              std::string& error) {
  ReplacementFile file;
  return file.open(path, error) && file.write(bytes, size, error) && file.commit(error);
}
