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
  // device), and a folder it cannot create the temporary file in. A symbolic
  // link is followed: the file it names is replaced.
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

 private:
  bool fail(const std::string& what, std::string& error);

  int fd_ = -1;
  std::string path_;  // the target
  std::string temporary_;
  unsigned mode_ = 0644;
};
