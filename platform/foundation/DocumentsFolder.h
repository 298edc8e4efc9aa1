#pragma once

#include <string>
#include <system_error>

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
  // The documents folder `deliverable` keeps by the rule above, whether or
  // not it exists; nothing is created.
  static std::string pathFor(const std::string& deliverable);
  // The program's file name, or for a plug-in the name of the folder that
  // holds its library (the plug-in bundle).
  static std::string deliverableName();

  // Creates the folder when missing and checks that files can be made in
  // it; false with the reason in `why` ("cannot be created: ...", "is not a
  // folder", "is not writable").
  static bool isUsable(std::string* why = nullptr);

  // A path in the folder for a file named `fileName` that names no existing
  // file: the name itself when free, else "stem 2.ext", "stem 3.ext", ...
  static std::string freePath(const std::string& fileName);
  // Copies `source` into the folder under a free name and answers that path.
  // Never replaces a file; on failure nothing new is left behind and the
  // answer is empty with the reason in `ec`.
  static std::string copyIn(const std::string& source, std::error_code& ec);
  // The same, moving `source` (a rename within the file system, else a copy
  // and then the source removed).
  static std::string moveIn(const std::string& source, std::error_code& ec);
};
