#pragma once

#include <optional>
#include <string>

// A module's resource folder: the folder of the file that holds the code (the
// program, or a plug-in's shared library), with the module's data/ folder in
// it. The main bundle is the module that holds this code, so a plug-in loaded
// into a host finds its own data/ beside its library, and the program finds
// data/ beside the executable.
//
// Hidden visibility keeps a plug-in's calls inside the plug-in even when the
// host program links this code too.
class __attribute__((visibility("hidden"))) Bundle {
 public:
  // Overrides the main bundle's data folder (tests, running from the build tree).
  static constexpr const char* dataFolderVariable = "TARVOFX_DATA_DIR";

  static Bundle mainBundle();
  // A loaded module (the program or a shared library) named by its file name,
  // e.g. "tarvofx" or "libc.so.6"; nothing when no such module is loaded.
  static std::optional<Bundle> bundleWithIdentifier(const std::string& identifier);
  // The module that holds the given code or data address.
  static std::optional<Bundle> bundleForAddress(const void* address);

  // File name of the module.
  const std::string& identifier() const { return identifier_; }
  // Absolute path of the module file.
  const std::string& modulePath() const { return modulePath_; }
  // Folder of the module file.
  const std::string& resourcePath() const { return resourcePath_; }
  // True for the program, false for a shared library.
  bool isExecutable() const { return executable_; }
  // resourcePath + "/data"; for the main bundle $TARVOFX_DATA_DIR when set
  // and not empty (read on every call).
  std::string dataFolder() const;

 private:
  static Bundle fromModuleFile(const std::string& file, bool executable);
  bool isMain() const;

  std::string identifier_;
  std::string modulePath_;
  std::string resourcePath_;
  bool executable_ = false;
};
