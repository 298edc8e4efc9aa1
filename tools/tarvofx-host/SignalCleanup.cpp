#include "tools/tarvofx-host/SignalCleanup.h"

#include <climits>
#include <cstring>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
                            SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU};

// A slot's name and folder are filled in before it is marked in use, and it
// is marked free before it is given out again.
constexpr int kSlots = 8;
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> used{false};
  int folder = -1;
  char name[NAME_MAX + 1] = {};
};
Slot slots[kSlots];
// Folders as chains: the innermost folder made and how much of its path
// names the folder that was there. One chain holds any depth.
constexpr int kChainSlots = 4;
struct ChainSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> used{false};
  std::size_t kept = 0;
  char path[PATH_MAX] = {};
};
ChainSlot chainSlots[kChainSlots];
std::atomic<int> line{-1};

void cleanUp(int signal) {
  const int fd = line.load();
  if (fd >= 0) {
    static const char clear[] = "\r\033[K";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, clear, sizeof clear - 1);
  }
  for (auto& slot : slots)
    if (slot.used.load()) ::unlinkat(slot.folder, slot.name, 0);
  // Each chain from its innermost folder up: a folder empties as the one
  // inside it goes.
  for (auto& slot : chainSlots) {
    if (!slot.used.load()) continue;
    char path[PATH_MAX];
    std::size_t length = std::strlen(slot.path);
    std::memcpy(path, slot.path, length + 1);
    while (length > slot.kept) {
      ::rmdir(path);
      const std::size_t up = SignalCleanup::parentLength(path, length);
      if (up >= length) break;  // the root
      length = up;
      path[length] = '\0';
    }
  }
  // The handler was reset to the default on entry: end as the signal would.
  ::raise(signal);
}

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void SignalCleanup::install() {
  struct sigaction action {};
  action.sa_handler = cleanUp;
  sigemptyset(&action.sa_mask);
  // Reset to the default on entry and not blocked, so the handler's raise()
  // ends the process with that signal's status.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int signal : kSignals) {
    struct sigaction earlier {};
    if (::sigaction(signal, nullptr, &earlier) == 0 && earlier.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int SignalCleanup::add(int folder, const char* name) {
  const std::size_t length = std::strlen(name);
  if (folder < 0 || length > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    slots[i].folder = folder;
    std::memcpy(slots[i].name, name, length + 1);
    slots[i].used.store(true);
    return i;
  }
  return -1;
}

void SignalCleanup::remove(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  slots[slot].used.store(false);
  slots[slot].taken.store(false);
}

int SignalCleanup::addFolders(const char* innermost, std::size_t kept) {
  const std::size_t length = std::strlen(innermost);
  if (length == 0 || length >= PATH_MAX || kept >= length) return -1;
  for (int i = 0; i < kChainSlots; ++i) {
    bool expected = false;
    if (!chainSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(chainSlots[i].path, innermost, length + 1);
    chainSlots[i].kept = kept;
    chainSlots[i].used.store(true);
    return i;
  }
  return -1;
}

void SignalCleanup::removeFolders(int slot) {
  if (slot < 0 || slot >= kChainSlots) return;
  chainSlots[slot].used.store(false);
  chainSlots[slot].taken.store(false);
}

std::size_t SignalCleanup::parentLength(const char* path, std::size_t length) {
  // The root's separator stays: it is the folder "/".
  while (length > 1 && path[length - 1] == '/') --length;
  while (length > 0 && path[length - 1] != '/') --length;
  while (length > 1 && path[length - 1] == '/') --length;
  return length;
}

void SignalCleanup::setLine(int fd) { line.store(fd); }

SignalCleanup::Hold::Hold() {
  const sigset_t set = handledSignals();
  ::sigprocmask(SIG_BLOCK, &set, &earlier_);
}

SignalCleanup::Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &earlier_, nullptr); }
