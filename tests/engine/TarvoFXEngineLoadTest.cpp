/*
 * Checks that loading a preset file from disk either takes the document or refuses it and leaves
 * the engine unchanged. Two helpers build a serialized preset and write raw bytes to a path. Each
 * pass loads a good document, then tries damaged and missing files, and finally compares the
 * engine's own serialization with the good bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/TarvoFXEngine.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

namespace {

// Every value in all eight scenes gets the same amount, so the good and other documents differ in
// each scene value, not only in the name.
std::vector<std::uint8_t> documentNamed(const std::string& name, float amount) {
  TFXPreset p(name);
  for (int k = 0; k < 8; ++k)
    for (float& v : p.scenes[k].values) v = amount;
  std::vector<std::uint8_t> bytes;
  p.serialize(bytes);
  return bytes;
}

void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Loading a file answers whether the engine took its document: a damaged
// file (cut short, random bytes, a member of the wrong type) or a missing one
// is refused and changes nothing, whether the audio runs or not.
TEST(TarvoFXEngine, LoadFromFileTellsWhetherTheDocumentWasTaken) {
  testsupport::TempFolder folder;
  const std::vector<std::uint8_t> good = documentNamed("Good", 0.25f);
  const std::vector<std::uint8_t> other = documentNamed("Other", 0.75f);
  std::string text(other.begin(), other.end());
  std::vector<std::uint8_t> random(300);
  // A fixed seed makes the random case the same bytes on every run.
  std::mt19937 rng(7);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  std::string wrongType = text;
  // 15 is the length of "\"holding\":false"; if the serialized text lacks it, find returns npos
  // and replace throws std::out_of_range.
  wrongType.replace(wrongType.find("\"holding\":false"), 15, "\"holding\":\"no\"");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> damaged = {
      {"cut short", std::vector<std::uint8_t>(other.begin(), other.begin() + other.size() / 2)},
      {"random bytes", random},
      {"a member of the wrong type", std::vector<std::uint8_t>(wrongType.begin(), wrongType.end())},
      {"empty", {}},
  };
  for (bool running : {false, true}) {
    TarvoFXEngine engine;
    engine.isRunning = [running] { return running; };
    write(folder.path() + "/good", good);
    testsupport::LogCapture log;
    testsupport::StreamCapture out(1);
    // Later checks compare against this document, so the pass stops if it is refused.
    ASSERT_TRUE(engine.loadFromFile(folder.path() + "/good"));
    for (const Case& c : damaged) {
      write(folder.path() + "/bad", c.bytes);
      EXPECT_FALSE(engine.loadFromFile(folder.path() + "/bad")) << c.what << " " << running;
    }
    EXPECT_FALSE(engine.loadFromFile(folder.path() + "/missing"));
    std::vector<std::uint8_t> saved;
    engine.serialize(saved);
    // Equality with good shows that no refused load changed what the engine holds.
    EXPECT_EQ(saved, good) << running;
  }
}
