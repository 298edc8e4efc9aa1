#include "platform/foundation/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnvironmentVariable;
using testsupport::TempFolder;

namespace {
std::string programName() { return fs::read_symlink("/proc/self/exe").filename().string(); }
}  // namespace

TEST(DocumentsFolder, DeliverableOfAProgramIsItsFileName) {
  EXPECT_EQ(DocumentsFolder::deliverableName(), programName());
}

TEST(DocumentsFolder, OverrideWins) {
  testsupport::TempDocumentsFolder docs;
  ScopedEnvironmentVariable xdg("XDG_DATA_HOME", "/nowhere");
  EXPECT_EQ(DocumentsFolder::path(), docs.path());
}

TEST(DocumentsFolder, DefaultsUnderXdgDataHomeThenHomeAndIsCreated) {
  TempFolder home;
  ScopedEnvironmentVariable noOverride(DocumentsFolder::overrideVariable, std::nullopt);
  ScopedEnvironmentVariable homeVariable("HOME", home.path());

  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  const Case cases[] = {
      {home.path() + "/xdg", home.path() + "/xdg/" + programName()},
      {std::nullopt, home.path() + "/.local/share/" + programName()},
      {"", home.path() + "/.local/share/" + programName()},
      // Relative values are invalid and ignored.
      {"relative/xdg", home.path() + "/.local/share/" + programName()},
  };
  for (const Case& c : cases) {
    ScopedEnvironmentVariable xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(DocumentsFolder::path(), c.expected) << c.xdg.value_or("(unset)");
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  EXPECT_FALSE(fs::exists("relative"));
}
