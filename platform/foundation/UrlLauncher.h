#pragma once

#include <string>

// Opens a URL with the desktop's handler: runs xdg-open (found on PATH) with
// the URL as its one argument through posix_spawn, never through a shell, so
// nothing in the text can run a command. Main thread. Does not wait for the
// handler; finished openers are reaped on the next call.
class UrlLauncher {
 public:
  // False (and a system log line) when the URL is refused or xdg-open cannot
  // be started. Refused: an empty text, a text starting with "-" (it would
  // read as an option) and a text holding control characters.
  static bool open(const std::string& url);
  static bool isAcceptable(const std::string& url);
};
