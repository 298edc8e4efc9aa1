#pragma once

#include <string>

namespace testsupport {

// Redirects a file descriptor (2 for standard error, 1 for standard output)
// into a temporary file while alive; text() returns what was written so far.
class StreamCapture {
 public:
  explicit StreamCapture(int fd);
  ~StreamCapture();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  std::string text() const;

 private:
  int fd_;
  int saved_ = -1;
  int file_ = -1;
};

// Captures the log lines written to standard error.
class LogCapture : public StreamCapture {
 public:
  LogCapture() : StreamCapture(2) {}
};

}  // namespace testsupport
