/*
 * Opens URLs by starting xdg-open in the background and checking its exit status later. open
 * refuses malformed input, spawns the process and records its pid under childrenMutex.
 * reapFinished, also run at the start of each open, collects finished openers without blocking,
 * then logs each that failed and passes its URL to the handler set by setFailureHandler.
 */
#include "platform/foundation/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/SystemLog.h"

extern char** environ;

namespace {

struct Opener {
  pid_t pid;
  std::string url;
};

// Openers started and not yet reaped. They are collected without blocking:
// no thread waits for them, so a plug-in can be unloaded while a browser
// still starts.
std::mutex childrenMutex;
std::vector<Opener> children;
// Called on whichever thread runs open or reapFinished.
std::function<void(const std::string&)> failureHandler;

void reportFailure(const std::string& url) {
  if (failureHandler) failureHandler(url);
}

void remember(pid_t pid, const std::string& url) {
  std::lock_guard<std::mutex> lock(childrenMutex);
  children.push_back({pid, url});
}

}  // namespace

void UrlLauncher::reapFinished() {
  std::vector<std::string> failed;
  {
    std::lock_guard<std::mutex> lock(childrenMutex);
    // waitpid answers 0 while the child still runs, so it is kept; any other answer, an error
    // included, drops it. Only a normal exit with status 0 counts as success.
    std::erase_if(children, [&failed](const Opener& child) {
      int status = 0;
      const pid_t done = waitpid(child.pid, &status, WNOHANG);
      if (done == 0) return false;
      if (done == child.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed.push_back(child.url);
      return true;
    });
  }
  // Reported after the lock is released, so the handler may itself call open.
  for (const std::string& url : failed) {
    SystemLog::write("xdg-open could not open " + url);
    reportFailure(url);
  }
}

void UrlLauncher::setFailureHandler(std::function<void(const std::string& url)> handler) {
  failureHandler = std::move(handler);
}

bool UrlLauncher::isAcceptable(const std::string& url) {
  // A leading '-' would be read by xdg-open as an option; control bytes and DEL are refused too.
  if (url.empty() || url[0] == '-') return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool UrlLauncher::open(const std::string& url) {
  reapFinished();
  if (!isAcceptable(url)) {
    SystemLog::write("Refusing to open a malformed URL");
    return false;
  }
  std::string program = "xdg-open";
  std::string argument = url;
  // posix_spawnp takes mutable char pointers, hence the local string copies.
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (error != 0) {
    SystemLog::write(std::string("Cannot start xdg-open: ") + std::strerror(error));
    reportFailure(url);
    return false;
  }
  remember(pid, url);
  return true;
}
