/*
 * Tests UserPresetStore against a temporary folder. Saving under a name replaces any earlier
 * preset of that name whatever its number, presets() lists them sorted by name, and state()
 * returns what was saved or fills a nonzero error code on a miss. Names that are empty, point at
 * the folder or its parent, or hold a separator or line break are refused, as is number 0. Files
 * that do not decode are left out of the list.
 */
#include "platform/audiounit/UserPresetStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace {

Dictionary state(const std::string& text) {
  return {{"data", std::vector<std::uint8_t>(text.begin(), text.end())}};
}

}  // namespace

TEST(UserPresetStore, SavesListsAndReturnsStates) {
  testsupport::TempFolder folder;
  UserPresetStore store(folder.path() + "/presets");
  EXPECT_TRUE(store.presets().empty());
  ASSERT_TRUE(store.save({-2, "Zed"}, state("z"), nullptr));
  ASSERT_TRUE(store.save({-1, "Alpha"}, state("a"), nullptr));
  // Same name "Alpha" with a different number: the expected list holds a single Alpha carrying the
  // later number -3, so presets are identified by name.
  ASSERT_TRUE(store.save({-3, "Alpha"}, state("a2"), nullptr));  // replaces

  // Sorted by name, not by number or by save order.
  const std::vector<AudioUnitPreset> expected = {{-3, "Alpha"}, {-2, "Zed"}};
  EXPECT_EQ(store.presets(), expected);
  EXPECT_EQ(store.state({-3, "Alpha"}, nullptr), state("a2"));
  AudioUnitError error;
  EXPECT_FALSE(store.state({-9, "Missing"}, &error).has_value());
  EXPECT_NE(error.code, 0);
}

TEST(UserPresetStore, RefusesNamesThatLeaveTheFolderAndFactoryNumbers) {
  testsupport::TempFolder folder;
  UserPresetStore store(folder.path() + "/presets");
  // Each name is empty, refers to the folder or its parent, holds a path separator of either kind,
  // or holds a line break; save must fail with a nonzero code, and state must find nothing.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../up", "a/b", "a\\b", "a\nb"}) {
    AudioUnitError error;
    EXPECT_FALSE(store.save({-1, name}, state("x"), &error)) << name;
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(store.state({-1, name}, nullptr).has_value());
  }
  EXPECT_FALSE(store.save({0, "Factory"}, state("x"), nullptr));
  // "../up" must not have produced up.aupreset in the folder that holds the presets folder.
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/up.aupreset"));
  EXPECT_TRUE(store.presets().empty());
}

TEST(UserPresetStore, SkipsDamagedFiles) {
  testsupport::TempFolder folder;
  UserPresetStore store(folder.path());
  ASSERT_TRUE(store.save({-1, "Good"}, state("g"), nullptr));
  // A file with the .aupreset extension that holds the header and only one more byte, so it cannot
  // decode: presets() lists only Good and state() returns nothing for Bad.
  std::ofstream(folder.path() + "/Bad.aupreset") << "TFXS\x01";
  EXPECT_EQ(store.presets(), (std::vector<AudioUnitPreset>{{-1, "Good"}}));
  EXPECT_FALSE(store.state({-1, "Bad"}, nullptr).has_value());
}
