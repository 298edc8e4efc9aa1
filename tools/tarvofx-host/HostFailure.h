#pragma once

#include <string>

// Why a command stops: its exit status and the one line that says why
// (HostCommandLine.h lists the statuses).
struct HostFailure {
  int code = 0;
  std::string message;

  // A bad command line (status 2).
  static HostFailure usage(std::string message) { return {2, std::move(message)}; }
  // A file, a stream or the plug-in failed (status 1).
  static HostFailure failed(std::string message) { return {1, std::move(message)}; }
};

// A message as one line: control characters (a newline in a file name) are
// shown as C escapes.
std::string printable(const std::string& text);

// A number as a person writes it ("%g": 1, 0.5, 1e+06).
std::string shortNumber(double value);

// What the program is doing now, in words that follow "while" ("rendering"),
// for a failure that may come anywhere (memory running out). A text that
// lives as long as the program; setting it allocates nothing.
void setActivity(const char* what);
const char* activity();
