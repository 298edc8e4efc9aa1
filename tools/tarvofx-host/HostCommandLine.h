#pragma once

#include <ostream>
#include <string>
#include <vector>

// The plug-in host program's command line:
//
//   tarvofx-host --plugin <folder or .so> [options]
//     --in FILE.wav --out FILE.wav   pull the file through the plug-in
//     --float                        write 32-bit float samples (default 16-bit)
//     --tail SECONDS                 render this much silence after the input
//     --block FRAMES                 frames per render call (default 512)
//     --tempo BPM                    host tempo (default 120)
//     --stopped                      transport not moving
//     --param NAME|ADDRESS=VALUE[@FRAME]      parameter event (repeatable)
//     --midi HEX[,HEX[,HEX]][@FRAME]          MIDI event, e.g. 90,3c,64@0
//     --preset NUMBER                factory preset (before rendering)
//     --user-preset NAME             user preset (before rendering)
//     --load-state FILE              restore a saved state (before rendering)
//     --save-state FILE              save the state (after rendering)
//     --save-user-preset NAME        save the state as a user preset (after rendering)
//     --list-presets --list-parameters
//
// Answers the process exit code: 0 done, 1 a failure, 2 a bad command line.
int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
