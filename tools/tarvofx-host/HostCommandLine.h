#pragma once

#include <ostream>
#include <string>
#include <vector>

// The plug-in host program's command line; `--help` prints the options
// (kHostUsage). Every mistake is one line on `err` and a non-zero exit,
// before any file is written: 0 done, 1 a failure (a file, the plug-in, a
// damaged installation), 2 a bad command line (an unknown option, a value out of range, a name or
// number the plug-in does not have, two options naming one file, nothing to
// do). A render that goes through may say more on `err`, each a line
// starting "tarvofx-host: warning:": an input shorter than its header says,
// samples clipped in integer output. Control characters in what a message
// quotes (a file name) are shown as C escapes, so each stays one line.
//
// User presets are the plug-in's own: the host lists, loads and saves them
// in the folder the plug-in keeps them in wherever it is loaded.
extern const char* const kHostUsage;

struct HostTerminal {
  // A progress line on `err` while rendering (stderr is a terminal).
  bool progress = false;
  // Renders shorter than this (wall clock) show none.
  double progressAfterSeconds = 2.0;
  // The terminal's descriptor, where a signal that ends the program clears
  // the line (-1: none).
  int fd = -1;
};

int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const HostTerminal& terminal = {});
