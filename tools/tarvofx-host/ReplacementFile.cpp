#include "tools/tarvofx-host/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::fail(const std::string& what, std::string& error) {
  error = what + " " + path_ + ": " + std::strerror(errno);
  discard();
  return false;
}

bool ReplacementFile::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = path + " exists and is not a regular file";
      return false;
    }
    mode_ = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  if (target.empty() || target.back() == '/') {
    error = path + " names a folder, not a file";
    return false;
  }
  // Hidden, beside the target, so the rename stays within one file system.
  std::string pattern = folderOf(target) + "/." + nameOf(target) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot write beside " + path + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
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
  temporary_.clear();
}

bool ReplacementFile::replace(const std::string& path, const void* bytes, std::size_t size,
                              std::string& error) {
  ReplacementFile file;
  return file.open(path, error) && file.write(bytes, size, error) && file.commit(error);
}
