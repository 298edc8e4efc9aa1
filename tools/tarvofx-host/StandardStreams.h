#pragma once

#include <string>

#include "tools/tarvofx-host/HostOptions.h"

// Where the program's own output goes, and the plug-in's log. The plug-in
// logs to standard output and error as it works; unless --verbose asks for
// it, that goes to /dev/null, so the program's own output and messages stand
// alone. An output the command writes into standard output or error
// (--out /dev/stdout, OwnDescriptor) takes that stream: nothing else is
// written there, neither the plug-in's log (even with --verbose) nor the
// program's own lines, which go to the other standard stream. When both
// are taken (2>&1) its lines are held back, and written to standard error
// only when the command fails: its data is lost by then anyway; a listing
// is refused then, having nowhere to go.
//
// The program's own streams are copies of standard output and error at
// other numbers (closed in the plug-in's children); descriptors 1 and 2 then
// carry the plug-in's log, and descriptors 0 to 2 stay open for the life of
// the process, so that a file opened later never becomes "standard error".
// A standard stream closed when the program started (">&-") stays closed to
// the program: what it would write there fails ("Bad file descriptor").
// main() only, once, after OwnDescriptor::noteStart() and before anything
// else opens a file.
class StandardStreams {
 public:
  // False with `error` set (the system's reason) when the process has no
  // descriptors to spare.
  bool setUp(const HostOptions& options, std::string& error);

  // The program's report (what it rendered, listings) and its messages
  // (mistakes, warnings, progress); -1: nowhere.
  int report() const { return report_; }
  int messages() const { return messages_; }
  // Where the messages of a command that failed go when both standard
  // streams are taken: standard error.
  int failures() const { return failures_; }
  // Whether the report goes to standard output (else, an output having
  // taken that, it goes with the messages).
  bool reportOnOutput() const { return reportOnOutput_; }

 private:
  int report_ = -1;
  int messages_ = -1;
  int failures_ = -1;
  bool reportOnOutput_ = false;
};
