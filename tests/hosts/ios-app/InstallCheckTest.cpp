/*
 * Builds a temporary data folder holding the font and three icons and checks findInstallProblem:
 * it returns an empty string when everything is present, otherwise a message starting 'Tarvo FX
 * cannot start: ' that names the broken file and what is wrong with it. SetUp rewrites every file
 * from its source, so a test can call it again to restore a complete installation after breaking
 * one part. problem() silences logging around each check.
 */
#include "hosts/ios-app/InstallCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A data folder holding what the editor loads: the packaged font and the
// project's icons.
class InstallCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = readFile("/usr/share/fonts/opentype/dosis/Dosis-Medium.otf");
    // A floor of 1000 bytes makes the test fail early if the system font could not be read.
    ASSERT_GT(font.size(), 1000u);
    // Clears a directory an earlier case may have left at the font's name, so the font file can be
    // written again.
    fs::remove_all(data.path() + "/Dosis-Medium.ttf");
    data.add("Dosis-Medium.ttf", font);
    for (const char* icon : {"cog.svg", "tarvo-fx.svg", "orvane-logo.svg"})
      data.add(icon, readFile(std::string(TARVO_SOURCE_DIR) + "/data/" + icon));
  }
  std::string problem() {
    testsupport::LogCapture quiet;
    return findInstallProblem();
  }

  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  std::string font;
};

}  // namespace

TEST_F(InstallCheckTest, ACompleteInstallationHasNoProblem) { EXPECT_EQ(problem(), ""); }

// Each way the installation can be broken, and the words the message must
// hold: what is wrong and where.
TEST_F(InstallCheckTest, EachBrokenPartIsNamed) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::vector<std::string> words;
  };
  testsupport::TempFolder scratch;
  // A complete copy of cog.svg taken before any case runs, so the truncated case cuts a known good
  // file in half.
  const std::string cog = readFile(data.path() + "/cog.svg");
  const std::vector<Case> cases = {
      {"font missing", [&] { fs::remove(data.path() + "/Dosis-Medium.ttf"); },
       {"font file", data.path() + "/Dosis-Medium.ttf", "missing"}},
      {"font truncated", [&] { data.add("Dosis-Medium.ttf", font.substr(0, font.size() / 3)); },
       {"font file", "Dosis-Medium.ttf", "damaged"}},
      {"font random", [&] { data.add("Dosis-Medium.ttf", std::string(4000, '\x5a')); },
       {"font file", "damaged"}},
      {"font is a folder", [&] {
         fs::remove(data.path() + "/Dosis-Medium.ttf");
         fs::create_directory(data.path() + "/Dosis-Medium.ttf");
       },
       {"font file", "missing or cannot be read"}},
      {"icon missing", [&] { fs::remove(data.path() + "/tarvo-fx.svg"); },
       {"icon file", data.path() + "/tarvo-fx.svg", "missing"}},
      {"icon truncated", [&] { data.add("cog.svg", cog.substr(0, cog.size() / 2)); },
       {"icon file", "cog.svg", "damaged"}},
      {"icon without shapes", [&] { data.add("orvane-logo.svg", "<svg viewBox='0 0 10 10'></svg>"); },
       {"icon file", "orvane-logo.svg", "damaged"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a restored installation, so only its own break is present when
    // problem() runs.
    SetUp();  // a complete installation again
    c.breakIt();
    const std::string text = problem();
    // rfind at position 0 can only match at the start, so this checks the message begins with the
    // prefix.
    EXPECT_EQ(text.rfind("Tarvo FX cannot start: ", 0), 0u) << c.what << ": " << text;
    for (const std::string& word : c.words) EXPECT_NE(text.find(word), std::string::npos) << c.what << ": " << text;
  }
}

TEST_F(InstallCheckTest, AMissingDataFolderIsNamed) {
  testsupport::TempFolder scratch;
  // The environment variable points the data folder at a path that does not exist; the message
  // must name that full path.
  testsupport::ScopedEnvironmentVariable variable("TARVOFX_DATA_DIR", scratch.path() + "/nowhere");
  const std::string text = problem();
  EXPECT_NE(text.find("the data folder " + scratch.path() + "/nowhere is missing"), std::string::npos) << text;
}

// Only saving presets needs the documents folder: the app starts without it.
TEST_F(InstallCheckTest, ADocumentsFolderThatCannotBeMadeStopsNothing) {
  testsupport::TempFolder scratch;
  // A plain file makes the documents path beneath it impossible to create, yet no problem is
  // reported.
  std::ofstream(scratch.path() + "/file") << "x";
  testsupport::ScopedEnvironmentVariable variable("TARVOFX_DOCUMENTS_DIR", scratch.path() + "/file/docs");
  EXPECT_EQ(problem(), "");
}
