#pragma once

#include <memory>
#include <string>

#include "platform/audiounit/AudioUnitExtension.h"
#include "platform/audiounit/AudioUnitTypes.h"

class AudioUnitBase;

// A plug-in library loaded with dlopen: either the plug-in folder (the
// binary its manifest.ttl names, else the one shared library in it) or the
// library file itself. Units made
// from it must be gone before it is closed: each holds the library.
class PluginLibrary : public std::enable_shared_from_this<PluginLibrary> {
 public:
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Null with `error` set when nothing loadable is there (the file is no
  // shared library, or one cut short), the factory symbol is missing or the
  // plug-in's data folder is missing (data/ beside the library, or the
  // folder $TARVOFX_DATA_DIR names).
  static std::shared_ptr<PluginLibrary> open(const std::string& path, std::string& error);
  // The library file open() would load, as an absolute path, without
  // loading it; empty with `error` set when there is none.
  static std::string find(const std::string& path, std::string& error);

  const std::string& libraryPath() const { return path_; }
  // The data folder the plug-in reads.
  std::string dataFolder() const;
  // A new unit (null description: the plug-in's own), or null with `error`
  // set. The unit keeps the library loaded while it lives.
  std::shared_ptr<AudioUnitBase> createAudioUnit(const AudioComponentDescription* description,
                                                 std::string& error);

 private:
  PluginLibrary(void* handle, std::string path, AudioUnitFactoryFunction factory);

  void* handle_;
  std::string path_;
  AudioUnitFactoryFunction factory_;
};
