#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a file so that it is never lost: the bytes go to a temporary file
// beside the target, which replaces the target (renamed over it) only once
// it is complete and on disk. Until then the earlier file is untouched; on
// any failure, or when the object goes without commit(), the temporary file
// is removed, and so it is when a signal ends the program (SignalCleanup).
// The folder is held open, so the temporary file is found even when the
// folder is renamed meanwhile.
//
// A character device (/dev/null) is written as it is, never replaced; so is
// a path that names one of the process's own descriptors (/dev/stdout,
// OwnDescriptor), a stream: the bytes go into that descriptor as they come
// (a file or a pipe, as the shell opened it), and nothing is ever written
// twice or at another place (writeAt fails).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Refuses a target that exists and is neither a regular file nor a
  // character device, one the user may not write ("Permission denied", as cp
  // and sox say), a name longer than its folder takes, and a folder it
  // cannot create the temporary file in. A symbolic link is followed: the
  // file it names is replaced, or created when it is not there yet. A
  // stream must be open for writing.
  bool open(const std::string& path, std::string& error);
  // Open, or finished and not yet committed.
  bool isOpen() const { return fd_ >= 0 || finished_; }
  const std::string& path() const { return path_; }
  // A character device or a stream, written in place.
  bool isDevice() const { return device_; }
  bool isStream() const { return stream_; }

  bool write(const void* bytes, std::size_t size, std::string& error);
  // Overwrites bytes already written, e.g. a header completed at the end.
  bool writeAt(std::uint64_t offset, const void* bytes, std::size_t size, std::string& error);
  // Puts the complete file on disk (the earlier one is still there); the
  // first step of commit(), which may come on its own first, so several
  // files can be made ready before any is replaced.
  bool finish(std::string& error);
  // Replaces the target.
  bool commit(std::string& error);
  void discard();

  // The whole file at once.
  static bool replace(const std::string& path, const void* bytes, std::size_t size,
                      std::string& error);

  // The file a path ends at once symbolic links are followed (it need not
  // exist), and the check open() makes before it creates anything: false
  // with `error` set when the target cannot be written there.
  static std::string resolve(const std::string& path);
  static bool checkWritable(const std::string& path, std::string& error);

 private:
  bool fail(const std::string& what, std::string& error);
  // The descriptor a stream path (naming descriptor `number`) is written
  // through; -1 with `error` set when it is not open for writing.
  static int streamFor(const std::string& path, int number, std::string& error);

  int slot_ = -1;    // in SignalCleanup's registry
  int folder_ = -1;  // the target's folder
  int fd_ = -1;
  bool device_ = false;
  bool stream_ = false;
  bool finished_ = false;
  std::string path_;        // the target
  std::string name_;        // the target's name in its folder
  std::string temporary_;   // the temporary file's name in the folder
  unsigned mode_ = 0644;
};
