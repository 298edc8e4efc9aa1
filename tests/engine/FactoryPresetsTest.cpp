#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/TFXPreset.h"
#include "framework/core/Files.h"

namespace fs = std::filesystem;

// Every preset that ships in data/factory-presets must load whole, carry its
// file's name and be written back exactly as stored.
TEST(FactoryPresets, EveryShippedPresetLoadsUnderItsFileName) {
  const fs::path dir = fs::path(TARVO_SOURCE_DIR) / "data" / "factory-presets";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".tarvofxpreset") continue;
    ++count;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFile(entry.path().string(), bytes));
    TFXPreset preset("");
    ASSERT_TRUE(preset.deserialize(bytes)) << entry.path();
    EXPECT_EQ(preset.name, entry.path().stem().string());
    std::vector<std::uint8_t> written;
    preset.serialize(written);
    EXPECT_EQ(std::string(written.begin(), written.end()), std::string(bytes.begin(), bytes.end()))
        << entry.path();
  }
  EXPECT_GE(count, 1);
}
