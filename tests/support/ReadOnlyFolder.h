#pragma once

// Makes a folder read-only for the calling thread while alive: its mode
// becomes r-x for everyone and, since tests often run as root (who writes
// through any mode), the thread also drops the capabilities that override
// file permissions. Both are given back on destruction. Header-only.

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace testsupport {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
      mode_ = st.st_mode & 07777;
      ::chmod(path_.c_str(), 0555);
    }
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;  // this thread
    capsRead_ = syscall(SYS_capget, &header_, saved_) == 0;
    if (capsRead_) {
      __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
      reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                (1u << CAP_FOWNER));
      syscall(SYS_capset, &header_, reduced);
    }
  }
  ~ReadOnlyFolder() {
    if (capsRead_) syscall(SYS_capset, &header_, saved_);
    if (mode_ != 0) ::chmod(path_.c_str(), mode_);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::string path_;
  mode_t mode_ = 0;
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool capsRead_ = false;
};

}  // namespace testsupport
