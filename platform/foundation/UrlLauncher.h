#pragma once

#include <functional>
#include <string>

// Opens a URL with the desktop's handler: runs xdg-open (found on PATH) with
// the URL as its one argument through posix_spawn, never through a shell, so
// nothing in the text can run a command. Main thread. Does not wait for the
// handler; finished openers are reaped by `reapFinished` (the application
// runner calls it every frame) and on the next call.
class UrlLauncher {
 public:
  // False (and a system log line) when the URL is refused or xdg-open cannot
  // be started. Refused: an empty text, a text starting with "-" (it would
  // read as an option) and a text holding control characters.
  static bool open(const std::string& url);
  static bool isAcceptable(const std::string& url);

  // Collects finished openers without waiting, so none stays a zombie; an
  // opener that ended with a failure status is reported to the failure
  // handler. Main thread.
  static void reapFinished();
  // Told (main thread) when a URL could not be opened: xdg-open is missing,
  // cannot start or reports failure. Empty: only the system log is told.
  static void setFailureHandler(std::function<void(const std::string& url)> handler);
};
