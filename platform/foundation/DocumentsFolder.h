#pragma once

#include <string>

// The user's documents folder of this deliverable, where user presets and
// opened files live. Each deliverable keeps its own:
//   $TARVOFX_DOCUMENTS_DIR when set and not empty (tests point it at a
//   temporary folder so they never write into $HOME), else
//   $XDG_DATA_HOME/<deliverable> when XDG_DATA_HOME is absolute, else
//   $HOME/.local/share/<deliverable>.
// The environment is read on every call.
class DocumentsFolder {
 public:
  static constexpr const char* overrideVariable = "TARVOFX_DOCUMENTS_DIR";

  // The folder, created with its parents when missing (a failure is logged
  // and the path still returned; writes into it then fail where they happen).
  static std::string path();
  // The program's file name, or for a plug-in the name of the folder that
  // holds its library (the plug-in bundle).
  static std::string deliverableName();
};
