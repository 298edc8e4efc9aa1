/*
 * mkdtemp makes a unique folder, leaving path_ empty on failure; destruction removes everything,
 * ignoring errors.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

TempFolder::TempFolder() {
  char name[] = "/tmp/tarvo-test-XXXXXX";
  if (mkdtemp(name) != nullptr) path_ = name;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
