#include "platform/foundation/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/foundation/SystemLog.h"

extern char** environ;

namespace {

// Openers started and not yet reaped. They are collected without blocking on
// the next call: no thread waits for them, so a plug-in can be unloaded while
// a browser still starts.
std::mutex childrenMutex;
std::vector<pid_t> children;

void reapFinishedChildren() {
  std::lock_guard<std::mutex> lock(childrenMutex);
  std::erase_if(children, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

void remember(pid_t pid) {
  std::lock_guard<std::mutex> lock(childrenMutex);
  children.push_back(pid);
}

}  // namespace

bool UrlLauncher::isAcceptable(const std::string& url) {
  if (url.empty() || url[0] == '-') return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool UrlLauncher::open(const std::string& url) {
  reapFinishedChildren();
  if (!isAcceptable(url)) {
    SystemLog::write("Refusing to open a malformed URL");
    return false;
  }
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
  if (error != 0) {
    SystemLog::write(std::string("Cannot start xdg-open: ") + std::strerror(error));
    return false;
  }
  remember(pid);
  return true;
}
