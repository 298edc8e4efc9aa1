#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/tarvofx-host/HostOptions.h"
#include "tools/tarvofx-host/ProgressLine.h"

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
// An output named /dev/stdout, /dev/stderr or /dev/fd/N is written into
// that stream, as it comes (OwnDescriptor); main() keeps everything else
// out of it (StandardStreams). User presets are the plug-in unit's own
// (HostUserPresets).
int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const HostTerminal& terminal = {});
