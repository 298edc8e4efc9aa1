// A stand-in plug-in library for the platform tests: code linked into a
// shared library must find that library's folder, not the host program's.
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DocumentsFolder.h"

extern "C" __attribute__((visibility("default"))) const char* tarvoProbeDataFolder() {
  static std::string folder;
  folder = Bundle::mainBundle().dataFolder();
  return folder.c_str();
}

extern "C" __attribute__((visibility("default"))) const char* tarvoProbeDeliverable() {
  static std::string name;
  name = DocumentsFolder::deliverableName();
  return name.c_str();
}
