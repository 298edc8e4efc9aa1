#pragma once

#include <string>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace testsupport {

// A fresh, empty documents folder for the deliverable under test: sets
// TARVOFX_DOCUMENTS_DIR to a temporary folder while alive, so docsPath and
// the preset store never touch $HOME. Use it as a member of a test fixture.
class TempDocumentsFolder {
 public:
  TempDocumentsFolder();

  const std::string& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  ScopedEnvironmentVariable variable_;
};

}  // namespace testsupport
