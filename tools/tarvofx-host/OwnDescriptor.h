#pragma once

#include <sys/stat.h>

#include <string>

// Paths that name one of this process's own open descriptors: /dev/stdout,
// /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N,
// /proc/<this process>/fd/N, and links that lead to one of them. The program
// writes an output named so into the descriptor itself, as a stream (as sox
// does), never into a file it opens afresh: a pipe can be opened afresh only
// by accident, and standard output and error are not where they were once
// main() has sent the plug-in's log elsewhere.
//
// main() moves standard output and error to other numbers (StandardStreams)
// and tells where; everything else reads the same numbers as the path says.
// Main thread.
class OwnDescriptor {
 public:
  // The descriptor number the path names, or -1 when it names none.
  static int named(const std::string& path);
  // Where the program writes what is meant for descriptor `number`: for
  // standard output and error the descriptor main() moved it to, -1 for
  // one that was not open when the program started.
  static int actual(int number);
  // stat() of what the path names: the descriptor's file for a path that
  // names one (false with errno EBADF when it is not open).
  static bool stat(const std::string& path, struct stat& st);

  // main() only: where standard output and error are now (-1: they were
  // closed when the program started).
  static void moveStandard(int output, int error);
};
