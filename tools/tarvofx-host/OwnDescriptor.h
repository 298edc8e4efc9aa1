#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// Paths that name one of this process's own open descriptors: /dev/stdout,
// /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N,
// /proc/<this process>/fd/N, and any other way there: links that lead to
// one of them, a link to the descriptor folder, a path relative to /dev or
// /proc/self. A path is known by the folder it ends in once every link is
// followed, not by its text. Another process's descriptor (the shell's
// /proc/self/fd, entered before the program started) names this one's
// standard input, output or error when it is the file or pipe that one was
// at the start: the terminal both write to. The program writes an output named so into the
// descriptor itself, as a stream (as sox does), never into a file it opens
// afresh: a pipe can be opened afresh only by accident, and standard output
// and error are not where they were once main() has sent the plug-in's log
// elsewhere; a file read so is read from where the descriptor was.
//
// A number is judged by the descriptors as the program was started
// (noteStart): one that was closed then names nothing, whatever the program
// has opened at that number since. main() moves standard output and error to
// other numbers (StandardStreams) and tells where; everything else reads the
// same numbers as the path says. Main thread.
class OwnDescriptor {
 public:
  // The descriptor number the path names, or -1 when it names none.
  static int named(const std::string& path);
  // Where the program writes what is meant for descriptor `number`: for
  // standard output and error the descriptor main() moved it to; -1 for
  // one that was not open when the program started.
  static int actual(int number);
  // stat() of what the path names: the descriptor's file for a path that
  // names one (false with errno EBADF when it is not open).
  static bool stat(const std::string& path, struct stat& st);
  // open() of the path for reading: for a path naming a descriptor, that
  // descriptor's file or pipe (-1 with errno EBADF when it is not open).
  static int openForReading(const std::string& path, int flags);

  // main() only, first of all, before anything opens a file: which of the
  // descriptors 0 to 63 and those `paths` name are open. Until it is called
  // (a test driving the host in its own process) every number counts as open.
  static void noteStart(const std::vector<std::string>& paths);
  static bool wasOpen(int number);
  // main() only: where standard output and error are now (-1: they were
  // closed when the program started).
  static void moveStandard(int output, int error);
};
