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
// Folders by path: few, and made by the program before it writes in them.
constexpr int kFolderSlots = 16;
struct FolderSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
FolderSlot folderSlots[kFolderSlots];
std::atomic<int> line{-1};

void cleanUp(int signal) {
  const int fd = line.load();
  if (fd >= 0) {
    static const char clear[] = "\r\033[K";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, clear, sizeof clear - 1);
  }
  for (auto& slot : slots)
    if (slot.used.load()) ::unlinkat(slot.folder, slot.name, 0);
  // Innermost folders first, in whatever order they were registered: a
  // folder empties as the ones inside it go.
  for (int pass = 0; pass < kFolderSlots; ++pass)
    for (auto& slot : folderSlots)
      if (slot.used.load()) ::rmdir(slot.path);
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

int SignalCleanup::addFolder(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= PATH_MAX) return -1;
  for (int i = 0; i < kFolderSlots; ++i) {
    bool expected = false;
    if (!folderSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(folderSlots[i].path, path, length + 1);
    folderSlots[i].used.store(true);
    return i;
  }
  return -1;
}

void SignalCleanup::removeFolder(int slot) {
  if (slot < 0 || slot >= kFolderSlots) return;
  folderSlots[slot].used.store(false);
  folderSlots[slot].taken.store(false);
}

void SignalCleanup::setLine(int fd) { line.store(fd); }

SignalCleanup::Hold::Hold() {
  const sigset_t set = handledSignals();
  ::sigprocmask(SIG_BLOCK, &set, &earlier_);
}

SignalCleanup::Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &earlier_, nullptr); }
