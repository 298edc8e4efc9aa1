#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a file so that it is never lost: the bytes go to a temporary file
// beside the target, which replaces the target (renamed over it) only once
// it is complete and on disk. Until then the earlier file is untouched; on
// any failure, or when the object goes without commit(), the temporary file
// is removed.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Refuses a target that exists and is not a regular file (a folder, a
  // device), one the user may not write ("Permission denied", as cp and sox
  // say), and a folder it cannot create the temporary file in. A symbolic
  // link is followed: the file it names is replaced, or created when it is
  // not there yet.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  bool write(const void* bytes, std::size_t size, std::string& error);
  // Overwrites bytes already written, e.g. a header completed at the end.
  bool writeAt(std::uint64_t offset, const void* bytes, std::size_t size, std::string& error);
  bool commit(std::string& error);
  void discard();

  // The whole file at once.
  static bool replace(const std::string& path, const void* bytes, std::size_t size,
                      std::string& error);

  // The file a path ends at once symbolic links are followed (it need not
  // exist), and the check open() makes: false with `error` set when the
  // target cannot be written there.
  static std::string resolve(const std::string& path);
  static bool checkWritable(const std::string& path, std::string& error);

  // The program's own: SIGINT, SIGTERM and SIGHUP remove every temporary
  // file still open, then end the process as the signal would have.
  static void removeTemporariesOnSignals();

 private:
  bool fail(const std::string& what, std::string& error);

  int slot_ = -1;  // in the list the signal handler removes
  int fd_ = -1;
  std::string path_;  // the target
  std::string temporary_;
  unsigned mode_ = 0644;
};
