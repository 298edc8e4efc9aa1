#include <iostream>

#include "tools/tarvofx-host/HostCommandLine.h"

// Loads the Tarvo FX plug-in and pulls sound files through it; see
// HostCommandLine.h for the options.
int main(int argc, char** argv) {
  return runHost(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
