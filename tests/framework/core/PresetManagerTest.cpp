/*
 * Tests PresetManager over a temporary documents folder, which holds user presets in
 * tarvofx/presets, and a data folder, which holds factory-presets. User names are listed by exact
 * extension in byte order, and the folder is made when missing. Factory names are read once when
 * the manager is built. Loading by index sets the current preset name only when the plugin accepts
 * the document. Saving refuses names that could leave the folder and keeps the earlier file if a
 * write fails. Deleting by index can be checked against the expected name. Each failure is
 * recorded in lastFailure, lastFailureDetail and lastFailurePath.
 */
#include "framework/core/PresetManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FakePlugin.h"
#include "support/ReadOnlyFolder.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Failure = PresetManager::Failure;

namespace {

// A fake plug-in that refuses every document starting with "bad", as the
// engine refuses a damaged preset: its state stays as it was.
class PickyPlugin : public FakePlugin {
 public:
  // Reads through FakePlugin, then treats a failed read or text starting with "bad" as refused.
  // rfind("bad", 0) == 0 is a prefix test. A refused entry is popped, so received holds only
  // accepted documents.
  bool loadFromFile(const std::string& path) override {
    const bool read = FakePlugin::loadFromFile(path);
    const std::string text = lastReceived();
    if (!read || text.rfind("bad", 0) == 0) {
      received.pop_back();
      return false;
    }
    return true;
  }
};

// A fake plug-in named "tarvofx" over a fresh documents folder and a data
// folder; presets are files ending in ".tarvofxpreset".
class PresetManagerTest : public ::testing::Test {
 protected:
  // The folder the tests expect for a plugin named tarvofx inside the documents folder.
  std::string presetsDir() const { return docs.path() + "/tarvofx/presets"; }
  std::string userFile(const std::string& name) const {
    return presetsDir() + "/" + name + ".tarvofxpreset";
  }
  // Writes straight to disk, past the manager, to set up or change the folder behind its back.
  void putUserFile(const std::string& fileName, const std::string& text) {
    fs::create_directories(presetsDir());
    std::ofstream(presetsDir() + "/" + fileName, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every file below the documents folder, relative to it.
  std::set<std::string> docsTree() const {
    std::set<std::string> files;
    // Folders are entries too, so a folder the manager made shows up even when it is empty.
    for (const auto& entry : fs::recursive_directory_iterator(docs.path()))
      files.insert(fs::relative(entry.path(), docs.path()).string());
    return files;
  }
  // Goes through getPresetManager, so every call in a test uses the same manager.
  PresetManager& store() { return *plugin.getPresetManager(); }

  testsupport::TempDocumentsFolder docs;
  testsupport::TempDataFolder data;
  FakePlugin plugin;
};

}  // namespace

TEST_F(PresetManagerTest, ListsUserPresetsByExactExtensionInByteOrder) {
  putUserFile("b.tarvofxpreset", "B");
  putUserFile("a.tarvofxpreset", "A");
  putUserFile("c.json", "C");
  putUserFile("d.TARVOFXPRESET", "D");
  putUserFile("B.tarvofxpreset", "upper");
  putUserFile("e.tarvofxpreset.bak", "E");
  // Byte order puts "B" (0x42) before "a" (0x61). The extension must match exactly, so the
  // upper-case and .bak files are left out.
  EXPECT_EQ(store().getUserPresetNames(), (Names{"B", "a", "b"}));
}

TEST_F(PresetManagerTest, ListingCreatesAMissingUserFolder) {
  ASSERT_FALSE(fs::exists(presetsDir()));
  EXPECT_TRUE(store().getUserPresetNames().empty());
  // Listing makes the folder as a side effect, even though it finds nothing.
  EXPECT_TRUE(fs::is_directory(presetsDir()));
}

TEST_F(PresetManagerTest, FactoryPresetsAreListedOnceAtConstruction) {
  data.add("factory-presets/Zap.tarvofxpreset", "z");
  data.add("factory-presets/Ambient.tarvofxpreset", "a");
  data.add("factory-presets/notes.txt", "n");
  data.add("factory-presets/x.tarvofxPreset", "x");
  const auto manager = plugin.getPresetManager();
  EXPECT_EQ(manager->getFactoryPresetNames(), (Names{"Ambient", "Zap"}));
  // A file added after the manager was built stays unlisted, because factory names are read once.
  // The mixed-case x.tarvofxPreset was never listed.
  data.add("factory-presets/Later.tarvofxpreset", "l");
  EXPECT_EQ(manager->getFactoryPresetNames(), (Names{"Ambient", "Zap"}));
}

TEST_F(PresetManagerTest, MissingOrBrokenFactoryFolderGivesNoPresets) {
  {
    testsupport::LogCapture capture;
    PresetManager manager(&plugin);
    EXPECT_TRUE(manager.getFactoryPresetNames().empty());
    // With no factory folder at all, only a debug line is logged.
    EXPECT_EQ(capture.text(), "[debug] No factory presets to load\n");
  }
  // A plain file named factory-presets makes the listing fail with ENOTDIR, which is logged as an
  // error.
  data.add("factory-presets", "a file, not a folder");
  testsupport::LogCapture capture;
  PresetManager manager(&plugin);
  EXPECT_TRUE(manager.getFactoryPresetNames().empty());
  EXPECT_EQ(capture.text(), "[error] fs error loading factory presets " +
                                std::error_code(ENOTDIR, std::generic_category()).message() +
                                "\n");
}

TEST_F(PresetManagerTest, LoadsAFactoryPresetByIndex) {
  data.add("factory-presets/One.tarvofxpreset", "first");
  data.add("factory-presets/Two.tarvofxpreset", "second");
  testsupport::LogCapture capture;
  // Index 1 is "Two" because the list is sorted. The plugin receives that file's contents.
  ASSERT_TRUE(store().loadFactoryPreset(1));
  EXPECT_EQ(plugin.lastReceived(), "second");
  EXPECT_EQ(store().getCurrentPresetName(), "Two");
  EXPECT_EQ(capture.text(),
            "[debug] preset path " + data.path() + "/factory-presets/Two.tarvofxpreset\n");
}

TEST_F(PresetManagerTest, SavesAndLoadsUserPresets) {
  plugin.setState("state one");
  PresetManager& s = store();
  testsupport::LogCapture capture;
  ASSERT_TRUE(s.savePreset("a"));
  // The debug line names the full target path.
  EXPECT_EQ(capture.text(), "[debug] Writing preset to " + userFile("a") + "\n");
  plugin.setState("state two");
  ASSERT_TRUE(store().savePreset("a"));
  EXPECT_EQ(read(userFile("a")), "state two");
  // Saving the same name twice overwrites in place: only the two folders and one file exist, with
  // no leftover temporary.
  EXPECT_EQ(docsTree(), (std::set<std::string>{"tarvofx", "tarvofx/presets",
                                               "tarvofx/presets/a.tarvofxpreset"}));
  EXPECT_EQ(store().getCurrentPresetName(), "");  // saving names nothing current

  plugin.setState("other");
  ASSERT_TRUE(store().savePreset("0 first"));
  // "0 first" sorts first because '0' (0x30) comes before 'a', so index 1 is "a".
  ASSERT_EQ(store().getUserPresetNames(), (Names{"0 first", "a"}));
  ASSERT_TRUE(store().loadUserPreset(1));
  EXPECT_EQ(plugin.lastReceived(), "state two");
  EXPECT_EQ(store().getCurrentPresetName(), "a");
  ASSERT_TRUE(store().savePreset("b"));
  // Saving "b" leaves the current name at "a".
  EXPECT_EQ(store().getCurrentPresetName(), "a");
}

TEST_F(PresetManagerTest, UnusualButSafeNamesWork) {
  // Spaces, dots, a leading dot, non-ASCII text, a leading dash and a lone tilde are accepted.
  // Each file holds exactly the state.
  for (const std::string name : {"a b", "a.b", ".hidden", "ünï €", "x..y", "-dash", "~"}) {
    plugin.setState(name);
    EXPECT_TRUE(store().savePreset(name)) << name;
    EXPECT_EQ(read(userFile(name)), name);
  }
  EXPECT_EQ(store().getUserPresetNames().size(), 7u);
}

TEST_F(PresetManagerTest, NamesThatCouldLeaveTheFolderAreRefused) {
  plugin.setState("x");
  // Refused names: empty, "." and "..", anything with a slash or backslash, an embedded NUL (the
  // {"a\0b", 3} entry is built with its length), and control characters such as newline, tab, 0x1F
  // and 0x7F.
  const std::string bad[] = {"",       ".",         "..",       "/",        "a/b",
                             "../a",   "../../etc", "/tmp/abs", "a\\b",     "..\\a",
                             {"a\0b", 3}, "a\nb",   "\t",       "a\x1F",    "a\x7F",
                             "\r"};
  PresetManager& s = store();
  for (const std::string& name : bad) {
    testsupport::LogCapture capture;
    EXPECT_FALSE(s.savePreset(name)) << name;
    EXPECT_EQ(capture.text(), "[error] Refusing to save a preset under an invalid name\n");
  }
  // Nothing was written anywhere in the documents folder, nor beside it.
  const auto tree = docsTree();
  // The tree may be empty or hold only the folders the manager made.
  EXPECT_TRUE(tree.empty() || tree == (std::set<std::string>{"tarvofx", "tarvofx/presets"}));
  // "../../etc" would land beside the documents folder. This checks that nothing was written
  // there.
  EXPECT_FALSE(fs::exists(fs::path(docs.path()).parent_path() / "etc.tarvofxpreset"));
  EXPECT_FALSE(fs::exists("/tmp/abs.tarvofxpreset"));
}

TEST_F(PresetManagerTest, IndicesOutsideTheListsAreRefused) {
  data.add("factory-presets/F.tarvofxpreset", "f");
  putUserFile("u.tarvofxpreset", "u");
  PresetManager& s = store();
  testsupport::LogCapture quiet;
  // With one preset in each list, -1, 1, 2, INT_MIN and INT_MAX are all out of range for every
  // call that takes an index.
  for (int index : {-1, 1, 2, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(s.loadFactoryPreset(index)) << index;
    EXPECT_FALSE(s.loadUserPreset(index)) << index;
    EXPECT_FALSE(s.deleteUserPreset(index)) << index;
    EXPECT_FALSE(s.deleteUserPreset(index, "u")) << index;
  }
  EXPECT_TRUE(plugin.received.empty());
  EXPECT_EQ(s.getCurrentPresetName(), "");
  // The refused deletes left the only user file in place.
  EXPECT_TRUE(fs::exists(userFile("u")));
}

TEST_F(PresetManagerTest, AFailedSaveKeepsTheEarlierFile) {
  plugin.setState("small");
  ASSERT_TRUE(store().savePreset("a"));
  // 64 KiB of state, far past the 1 KiB file-size limit set below.
  plugin.state.assign(64 * 1024, 'x');
  // Let no file grow past 1 KiB, as a full disk would (ignoring the signal
  // the limit raises, so the write just fails).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of ending the test
  // process.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved64k;
  {
    testsupport::LogCapture capture;
    saved64k = store().savePreset("a");
    // The limit and handler are restored before the checks, so later writes in this and other
    // tests run normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_NE(capture.text().find("[error] Could not write preset " + userFile("a")),
              std::string::npos);
  }
  EXPECT_FALSE(saved64k);
  // The failed 64 KiB save left the earlier "small" contents untouched.
  EXPECT_EQ(read(userFile("a")), "small");
  // No temporary file is left behind.
  EXPECT_EQ(docsTree(), (std::set<std::string>{"tarvofx", "tarvofx/presets",
                                               "tarvofx/presets/a.tarvofxpreset"}));
}

TEST_F(PresetManagerTest, DeletesThePresetTheUserChose) {
  putUserFile("a.tarvofxpreset", "A");
  putUserFile("c.tarvofxpreset", "C");
  ASSERT_EQ(store().getUserPresetNames(), (Names{"a", "c"}));
  // The user picks "c", row 1; meanwhile another preset appears at row 1.
  putUserFile("b.tarvofxpreset", "B");
  testsupport::LogCapture quiet;
  // The names are now a, b and c, so row 1 holds "b". The name check refuses the delete, and b
  // survives.
  EXPECT_FALSE(store().deleteUserPreset(1, "c"));
  EXPECT_TRUE(fs::exists(userFile("b")));
  // Row 2 holds "c", so the name matches and the file goes.
  EXPECT_TRUE(store().deleteUserPreset(2, "c"));
  EXPECT_FALSE(fs::exists(userFile("c")));
  // The plain index form deletes whatever sits at that row.
  EXPECT_TRUE(store().deleteUserPreset(0));
  EXPECT_EQ(store().getUserPresetNames(), (Names{"b"}));
}

TEST_F(PresetManagerTest, AnUnusableUserFolderFailsWithoutThrowing) {
  // A file where the plug-in's documents folder should be.
  std::ofstream(docs.path() + "/tarvofx") << "in the way";
  plugin.setState("x");
  testsupport::LogCapture quiet;
  EXPECT_TRUE(store().getUserPresetNames().empty());
  EXPECT_FALSE(store().savePreset("a"));
  EXPECT_FALSE(store().loadUserPreset(0));
  EXPECT_FALSE(store().deleteUserPreset(0));
  EXPECT_TRUE(plugin.received.empty());
}

TEST_F(PresetManagerTest, APresetRemovedBeforeLoadingReachesThePluginAsNoBytes) {
  putUserFile("gone.tarvofxpreset", "G");
  ASSERT_EQ(store().getUserPresetNames(), (Names{"gone"}));
  // Removed after it was listed. The load lists afresh, finds no row 0, and so never calls the
  // plugin.
  fs::remove(userFile("gone"));
  testsupport::StreamCapture out(1);
  // The fresh list no longer holds it.
  testsupport::LogCapture quiet;
  EXPECT_FALSE(store().loadUserPreset(0));
  EXPECT_TRUE(plugin.received.empty());
}

// A document the plug-in refuses is a failed load: false, the store names
// the reason, and the current preset stays the one really loaded.
TEST_F(PresetManagerTest, ARefusedDocumentIsAFailedLoad) {
  // A plugin of its own gets a manager separate from the fixture's.
  PickyPlugin picky;
  data.add("factory-presets/Broken.tarvofxpreset", "bad factory");
  data.add("factory-presets/Good.tarvofxpreset", "good factory");
  fs::create_directories(presetsDir());
  std::ofstream(userFile("damaged")) << "bad user";
  std::ofstream(userFile("fine")) << "fine user";
  PresetManager& s = *picky.getPresetManager();
  testsupport::LogCapture log;
  // User names sort as "damaged" at 0 and "fine" at 1.
  ASSERT_TRUE(s.loadUserPreset(1));
  EXPECT_EQ(s.getCurrentPresetName(), "fine");
  EXPECT_EQ(s.lastFailure, Failure::none);

  // A refused load returns false and records refused, but keeps "fine" as the current name.
  EXPECT_FALSE(s.loadUserPreset(0));
  EXPECT_EQ(s.lastFailure, Failure::refused);
  EXPECT_EQ(s.getCurrentPresetName(), "fine");
  EXPECT_FALSE(s.loadFactoryPreset(0));
  EXPECT_EQ(s.lastFailure, Failure::refused);
  EXPECT_EQ(s.getCurrentPresetName(), "fine");
  // Each refusal popped its entry, so the last accepted document is still "fine user".
  EXPECT_EQ(picky.lastReceived(), "fine user");
  EXPECT_NE(log.text().find("[error] Preset damaged could not be loaded"), std::string::npos);

  // Factory names sort as Broken at 0 and Good at 1. A success resets lastFailure to none.
  ASSERT_TRUE(s.loadFactoryPreset(1));
  EXPECT_EQ(s.getCurrentPresetName(), "Good");
  EXPECT_EQ(s.lastFailure, Failure::none);
}

// A file that cannot be read at all (here a folder under a preset's name) is
// a failed load even for a plug-in that takes any bytes: the system's reason
// and the file are kept, and the plug-in is not asked to read it.
TEST_F(PresetManagerTest, AnUnreadablePresetIsAFailedLoad) {
  // A folder named like a preset file is listed as the preset "folder" but cannot be read as one.
  fs::create_directories(presetsDir() + "/folder.tarvofxpreset");
  Names names;
  bool loaded = true;
  std::string printed, logged;
  {
    testsupport::StreamCapture out(1);
    testsupport::LogCapture log;
    names = store().getUserPresetNames();
    loaded = store().loadUserPreset(0);
    printed = out.text();
    logged = log.text();
  }
  ASSERT_EQ(names, (Names{"folder"}));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(store().lastFailure, Failure::unreadable);
  EXPECT_EQ(store().lastFailureDetail, "Is a directory");
  EXPECT_EQ(store().lastFailurePath, userFile("folder"));
  EXPECT_EQ(store().getCurrentPresetName(), "");
  EXPECT_TRUE(plugin.received.empty());
  EXPECT_EQ(printed, "");  // the reader never ran
  // The log line gives the preset name, the system's reason and the path in parentheses.
  EXPECT_NE(logged.find("[error] Preset folder could not be read: Is a directory (" + userFile("folder") + ")\n"),
            std::string::npos)
      << logged;
}

// A folder that may not be written (even by root) fails saves and deletes
// with that reason, and leaves every file as it was.
TEST_F(PresetManagerTest, AReadOnlyFolderFailsSavesAndDeletesWithThatReason) {
  putUserFile("kept.tarvofxpreset", "kept");
  plugin.setState("new");
  testsupport::LogCapture quiet;
  {
    // While readOnly is in scope, saving under a new or an existing name and both delete forms
    // fail with folderNotWritable and a non-empty detail.
    testsupport::ReadOnlyFolder readOnly(presetsDir());
    EXPECT_FALSE(store().savePreset("fresh"));
    EXPECT_EQ(store().lastFailure, Failure::folderNotWritable);
    EXPECT_FALSE(store().lastFailureDetail.empty());
    EXPECT_FALSE(store().savePreset("kept"));
    EXPECT_EQ(store().lastFailure, Failure::folderNotWritable);
    EXPECT_FALSE(store().deleteUserPreset(0, "kept"));
    EXPECT_EQ(store().lastFailure, Failure::folderNotWritable);
    EXPECT_FALSE(store().deleteUserPreset(0));
    EXPECT_EQ(store().lastFailure, Failure::folderNotWritable);
  }
  EXPECT_EQ(read(userFile("kept")), "kept");
  // Nothing was added, removed or changed while the folder was read-only.
  EXPECT_EQ(docsTree(), (std::set<std::string>{"tarvofx", "tarvofx/presets",
                                               "tarvofx/presets/kept.tarvofxpreset"}));
  // Writable again: both work and clear the failure.
  EXPECT_TRUE(store().savePreset("fresh"));
  // A success resets lastFailure to none.
  EXPECT_EQ(store().lastFailure, Failure::none);
  EXPECT_TRUE(store().deleteUserPreset(0, "fresh"));
  EXPECT_EQ(store().lastFailure, Failure::none);
}

// The other reasons: a folder that cannot be made, a file that cannot be
// written whole, a name refused, a preset gone.
TEST_F(PresetManagerTest, FailuresNameTheirReason) {
  testsupport::LogCapture quiet;
  plugin.setState("x");
  // A file where the plug-in's documents folder should be.
  std::ofstream(docs.path() + "/tarvofx") << "in the way";
  // The blocking file makes folder creation fail, and the ENOTDIR message becomes the detail.
  EXPECT_FALSE(store().savePreset("a"));
  EXPECT_EQ(store().lastFailure, Failure::folderNotWritable);
  EXPECT_EQ(store().lastFailureDetail,
            std::error_code(ENOTDIR, std::generic_category()).message());
  fs::remove(docs.path() + "/tarvofx");

  // A slash makes this an invalidName, checked apart from any folder problem.
  EXPECT_FALSE(store().savePreset("a/b"));
  EXPECT_EQ(store().lastFailure, Failure::invalidName);
  // With no user presets, row 3 and then row 0 are noSuchPreset.
  EXPECT_FALSE(store().deleteUserPreset(3));
  EXPECT_EQ(store().lastFailure, Failure::noSuchPreset);
  EXPECT_FALSE(store().loadUserPreset(0));
  EXPECT_EQ(store().lastFailure, Failure::noSuchPreset);
}

TEST_F(PresetManagerTest, AWriteCutShortIsAWriteFailure) {
  plugin.state.assign(64 * 1024, 'x');
  // The folder exists before the limit is set, so the failure comes from the write itself and not
  // from making the folder.
  ASSERT_TRUE(store().ensureUserPresetDir());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool ok;
  {
    testsupport::LogCapture quiet;
    ok = store().savePreset("big");
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(store().lastFailure, Failure::writeFailed);
  // The system's EFBIG message is kept as the detail.
  EXPECT_EQ(store().lastFailureDetail, std::error_code(EFBIG, std::generic_category()).message());
}
