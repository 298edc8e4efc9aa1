#pragma once

#include <string>

// The system log of the platform classes: each call writes one line,
// "<program>[<pid>] <text>", to standard error with a single write, so lines
// from different threads never interleave. Safe on any thread, but it does
// I/O: never call it on an audio path except on failure.
class SystemLog {
 public:
  static void write(const std::string& text);
  // printf-style form of write.
  static void format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};
