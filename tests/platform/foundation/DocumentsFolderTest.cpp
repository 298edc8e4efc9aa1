/*
 * Tests DocumentsFolder. The deliverable name is the program's file name, and path() prefers the
 * override variable, then an absolute XDG_DATA_HOME, then HOME/.local/share, appending the
 * deliverable name and creating the folder. freePath keeps only the file name and adds " 2", " 3"
 * and so on before the extension while the name is taken, dangling symlinks included. copyIn and
 * moveIn place a file under a free name, and on failure they return "" with the error set and the
 * folder unchanged. isUsable creates the folder or says why it cannot.
 */
#include "platform/foundation/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnvironmentVariable;
using testsupport::TempFolder;

namespace {
// read_symlink gives the link target without resolving further, and its file name is the program
// name.
std::string programName() { return fs::read_symlink("/proc/self/exe").filename().string(); }
}  // namespace

TEST(DocumentsFolder, DeliverableOfAProgramIsItsFileName) {
  EXPECT_EQ(DocumentsFolder::deliverableName(), programName());
}

TEST(DocumentsFolder, OverrideWins) {
  testsupport::TempDocumentsFolder docs;
  // The folder TempDocumentsFolder sets up still wins while XDG_DATA_HOME is set to something
  // else.
  ScopedEnvironmentVariable xdg("XDG_DATA_HOME", "/nowhere");
  EXPECT_EQ(DocumentsFolder::path(), docs.path());
}

TEST(DocumentsFolder, DefaultsUnderXdgDataHomeThenHomeAndIsCreated) {
  TempFolder home;
  // Clears the override so path() falls through to XDG_DATA_HOME and HOME.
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
  // The relative XDG value must not have been created under the working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

namespace {
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(DocumentsFolder, FreePathNumbersTheNameWhileItIsTaken) {
  testsupport::TempDocumentsFolder docs;
  EXPECT_EQ(DocumentsFolder::freePath("take.wav"), docs.path() + "/take.wav");
  std::ofstream(docs.path() + "/take.wav") << "1";
  std::ofstream(docs.path() + "/take 2.wav") << "2";
  // The source's folder is dropped and only the name is used; take.wav and take 2.wav exist, so
  // the answer is take 3.wav.
  EXPECT_EQ(DocumentsFolder::freePath("/elsewhere/take.wav"), docs.path() + "/take 3.wav");
  fs::create_symlink(docs.path() + "/nowhere", docs.path() + "/dangling");
  // A dangling symlink counts as taken even though a check that follows links would report that
  // nothing exists there.
  EXPECT_EQ(DocumentsFolder::freePath("dangling"), docs.path() + "/dangling 2");
}

TEST(DocumentsFolder, CopyAndMoveInNeverReplaceAFile) {
  testsupport::TempDocumentsFolder docs;
  TempFolder outside;
  std::ofstream(docs.path() + "/take.wav") << "mine";
  for (const bool move : {false, true}) {
    std::ofstream(outside.path() + "/take.wav") << "theirs";
    std::error_code ec;
    const std::string in = move ? DocumentsFolder::moveIn(outside.path() + "/take.wav", ec)
                                : DocumentsFolder::copyIn(outside.path() + "/take.wav", ec);
    EXPECT_FALSE(ec) << ec.message();
    // The copy runs first and finds take.wav taken, so it becomes take 2.wav; the move then finds
    // take 2.wav taken too and lands on take 3.wav.
    EXPECT_EQ(in, docs.path() + (move ? "/take 3.wav" : "/take 2.wav"));
    EXPECT_EQ(readAll(in), "theirs");
    EXPECT_EQ(readAll(docs.path() + "/take.wav"), "mine");
    EXPECT_EQ(fs::exists(outside.path() + "/take.wav"), !move);
  }
}

TEST(DocumentsFolder, AFailedCopyLeavesTheFolderAsItWas) {
  testsupport::TempDocumentsFolder docs;
  TempFolder outside;
  std::ofstream(docs.path() + "/take.wav") << "mine";
  fs::create_directory(outside.path() + "/folder.wav");
  // A missing source, a missing source whose name is already taken in the folder, and a folder:
  // each call must return "" and set ec.
  for (const std::string& source : {outside.path() + "/missing.wav", outside.path() + "/take.wav",
                                    outside.path() + "/folder.wav"}) {
    std::error_code ec;
    EXPECT_EQ(DocumentsFolder::copyIn(source, ec), "") << source;
    EXPECT_TRUE(ec) << source;
    EXPECT_EQ(DocumentsFolder::moveIn(source, ec), "") << source;
    EXPECT_TRUE(ec) << source;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(docs.path())) names.push_back(entry.path().filename().string());
  // Only take.wav may remain: no partial copy and no numbered name is left behind.
  EXPECT_EQ(names, std::vector<std::string>{"take.wav"});
  EXPECT_EQ(readAll(docs.path() + "/take.wav"), "mine");
}

TEST(DocumentsFolder, UsableOnlyWhenItCanBeMade) {
  TempFolder base;
  std::ofstream(base.path() + "/file") << "x";
  std::string why;
  {
    // A path below a regular file cannot be created, reported as "cannot be created".
    ScopedEnvironmentVariable docs(DocumentsFolder::overrideVariable, base.path() + "/file/docs");
    EXPECT_FALSE(DocumentsFolder::isUsable(&why));
    EXPECT_EQ(why, "cannot be created");
  }
  {
    ScopedEnvironmentVariable docs(DocumentsFolder::overrideVariable, base.path() + "/file");
    EXPECT_FALSE(DocumentsFolder::isUsable(&why));
    EXPECT_EQ(why, "is not a folder");
  }
  {
    // A missing path whose parents are also missing is usable, and isUsable creates it along with
    // its parents.
    ScopedEnvironmentVariable docs(DocumentsFolder::overrideVariable, base.path() + "/new/docs");
    EXPECT_TRUE(DocumentsFolder::isUsable(&why));
    EXPECT_TRUE(fs::is_directory(base.path() + "/new/docs"));
  }
}
