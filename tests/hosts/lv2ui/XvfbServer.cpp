#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

bool displayAnswers(const char* name) {
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

XvfbServer& XvfbServer::get() {
  static XvfbServer server;
  return server;
}

XvfbServer::XvfbServer() {
  if (start()) return;
  const char* current = std::getenv("DISPLAY");
  if (current != nullptr && current[0] != '\0' && displayAnswers(current)) {
    display_ = current;
    error_.clear();
  }
}

XvfbServer::~XvfbServer() {
  if (keepAlive_ != nullptr) XCloseDisplay(keepAlive_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

// Xvfb picks a free display number itself and writes it to the descriptor
// given with -displayfd once it accepts connections.
bool XvfbServer::start() {
  if (access("/usr/bin/Xvfb", X_OK) != 0) {
    error_ = "Xvfb is not installed (package xvfb)";
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe for Xvfb";
    return false;
  }
  const std::string fd = std::to_string(fds[1]);
  // -terminate: the server ends when its last client goes, which is this
  // object's own connection at the latest, even when the test program dies.
  std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24",
                                   "-nolisten", "tcp", "-terminate"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Xvfb's start-up chatter (keymap warnings) stays out of the test output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    error_ = "Xvfb did not start";
    return false;
  }
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb gave no display number";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
  }
  display_ = ":" + number;
  keepAlive_ = XOpenDisplay(display_.c_str());
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

}  // namespace testsupport
