#pragma once

#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace testsupport {

// An X server for the tests of this program: a private Xvfb (24-bit screen)
// started on the first free display number, with DISPLAY pointing at it
// while this lives; when Xvfb is not installed, the display already in
// DISPLAY if one answers. The server is stopped with the object.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // The process's server, started on first use.
  static XvfbServer& get();

  bool ok() const { return !display_.empty(); }
  // Why there is no server.
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }

 private:
  bool start();

  pid_t pid_ = -1;
  _XDisplay* keepAlive_ = nullptr;
  std::string display_;
  std::string error_;
};

}  // namespace testsupport
