/*
 * folder_ is declared before variable_, so it exists before its path is exported, and the variable
 * is restored before the folder is removed.
 */
#include "support/TempDataFolder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

TempDataFolder::TempDataFolder() : variable_("TARVOFX_DATA_DIR", folder_.path()) {}

void TempDataFolder::add(const std::string& relativePath, const std::string& contents) const {
  const std::filesystem::path file = std::filesystem::path(path()) / relativePath;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << contents;
  // Checked after writing, so a file that cannot be opened or written throws.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void TempDataFolder::add(const std::string& relativePath,
                         const std::vector<std::uint8_t>& contents) const {
  add(relativePath, std::string(contents.begin(), contents.end()));
}

}  // namespace testsupport
