#pragma once

#include <signal.h>

#include <cstddef>

// What the program undoes when a signal ends it: temporary files still
// registered are removed, then the folders registered that are empty
// (innermost first), and a progress line on the terminal is cleared,
// then the process ends as the signal would have ended it. The signals are
// those that end a process by default and that a user, a shell or a limit
// sends (INT, TERM, HUP, QUIT, USR1, USR2, ALRM, VTALRM, XCPU); one that was
// ignored when the program started (nohup, a background job of a script)
// stays ignored.
//
// The registry is fixed-size and lock-free, so the handler touches nothing
// but it; register and unregister from one thread.
class SignalCleanup {
 public:
  // Installs the handlers (the program's own, once, at start-up).
  static void install();

  // Registers a file to remove: `name` in the folder open as `folder`, which
  // must stay open while registered. Answers the slot to unregister, or -1
  // when the registry is full or the name too long (nothing is removed then).
  static int add(int folder, const char* name);
  static void remove(int slot);
  // Registers the folders the program made for a file, however many:
  // `innermost` and each folder above it, up to the one whose path is the
  // first `kept` characters of it, which was there before and stays. They
  // are removed after the files, innermost first, each when it is empty
  // (one that holds anything stays, and so do those above it). Answers the
  // slot to unregister, or -1 when the registry is full or the path too long.
  static int addFolders(const char* innermost, std::size_t kept);
  static void removeFolders(int slot);

  // The length of the path of the folder that holds the first `length`
  // characters of `path`: cut at its last '/' (separators repeated or at
  // the end count as one); 0 for a name alone, whose folder is the current
  // one. Safe in a signal handler.
  static std::size_t parentLength(const char* path, std::size_t length);

  // The descriptor of a terminal showing a progress line (-1: none).
  static void setLine(int fd);

  // Holds the signals while alive: one that comes meanwhile waits, and
  // takes effect (cleanup and the end of the process) when it is released.
  // Nests.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    sigset_t earlier_;
  };
};
