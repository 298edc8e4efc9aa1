// The preset store reading folders it does not control: the input is split
// into files (at each "\n--\n"), written into a fresh documents folder's
// presets folder and a fresh data folder's factory-presets, then every user
// and factory preset is listed and loaded into a real engine, each followed
// by a block of audio. Nothing may crash; a load the store refuses, or a file
// the preset reader refuses, leaves the engine's state exactly as it was;
// the output stays finite.
//
// Each file's first line says where it goes and what it is called:
//   "u NAME"  user preset NAME (the preset extension is added)
//   "f NAME"  factory preset NAME
//   "U NAME", "F NAME"  the same, NAME taken as the whole file name
//   "d NAME"  a folder NAME with the preset extension in the user folder
// Any other first line makes a user preset named after the file's number.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "framework/core/Files.h"
#include "framework/core/FloatBuffer.h"
#include "framework/core/PresetManager.h"

namespace fs = std::filesystem;

namespace {

const std::string kSeparator = "\n--\n";
const std::string kExtension = ".tarvofxpreset";
constexpr size_t kMaxFiles = 12;

struct World {
  fs::path documents;
  fs::path data;
  std::unique_ptr<TarvoFXEngine> engine;
  std::vector<std::uint8_t> initialState;
  FloatBuffer input, output;
};

World* world = nullptr;

// A file name the target can create inside its folder: no separators, no
// NUL, not "." or "..", not empty.
std::string safeName(std::string name) {
  if (name.size() > 64) name.resize(64);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void placeFile(size_t number, const std::string& piece) {
  const size_t eol = piece.find('\n');
  const std::string head = piece.substr(0, eol);
  const std::string body = eol == std::string::npos ? std::string() : piece.substr(eol + 1);
  const fs::path user = world->documents / "tarvofx" / "presets";
  const fs::path factory = world->data / "factory-presets";
  const char kind = head.size() >= 2 && head[1] == ' ' ? head[0] : '?';
  const std::string name = safeName(head.size() > 2 ? head.substr(2) : std::string());
  std::error_code ec;
  switch (kind) {
    case 'u': writeBytes(user / (name + kExtension), body); break;
    case 'U': writeBytes(user / name, body); break;
    case 'f': writeBytes(factory / (name + kExtension), body); break;
    case 'F': writeBytes(factory / name, body); break;
    case 'd': fs::create_directories(user / (name + kExtension), ec); break;
    default: writeBytes(user / (std::to_string(number) + kExtension), piece); break;
  }
}

std::vector<std::uint8_t> engineState() {
  std::vector<std::uint8_t> state;
  world->engine->serialize(state);
  return state;
}

// Whether the preset reader takes the file's bytes (a folder or an unreadable
// file gives it no bytes, as loading does).
bool readerAccepts(const fs::path& file) {
  std::vector<std::uint8_t> bytes;
  readFile(file.string(), bytes);
  TFXPreset probe("probe");
  return probe.deserialize(bytes);
}

void renderBlock() {
  world->input.assign(512, 0.25f);
  world->output.assign(512, 0.0f);
  world->engine->process(world->input, world->output, 2);
  for (const float s : world->output)
    if (!std::isfinite(s)) std::abort();
}

// Loads one preset and checks the store's answer against the engine.
template <typename Load>
void checkLoad(const fs::path& file, Load load) {
  const std::vector<std::uint8_t> before = engineState();
  const bool accepted = readerAccepts(file);
  const bool loaded = load();
  if ((!loaded || !accepted) && engineState() != before) std::abort();
  renderBlock();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tarvofx-fuzz-store-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  world = new World;
  world->documents = fs::path(pattern) / "documents";
  world->data = fs::path(pattern) / "data";
  setenv("TARVOFX_DOCUMENTS_DIR", world->documents.c_str(), 1);
  setenv("TARVOFX_DATA_DIR", world->data.c_str(), 1);
  world->engine = std::make_unique<TarvoFXEngine>();
  // Loads go straight into the live preset, as before the audio starts.
  world->engine->isRunning = [] { return false; };
  world->initialState = engineState();
  world->input.reserve(512);
  world->output.reserve(512);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (world == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  std::error_code ec;
  fs::remove_all(world->documents, ec);
  fs::remove_all(world->data, ec);
  fs::create_directories(world->documents / "tarvofx" / "presets");
  fs::create_directories(world->data / "factory-presets");
  std::vector<std::uint8_t> reset = world->initialState;
  world->engine->deserialize(reset);

  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t number = 0; number < kMaxFiles && start <= input.size(); ++number) {
    size_t end = input.find(kSeparator, start);
    if (end == std::string::npos) end = input.size();
    placeFile(number, input.substr(start, end - start));
    start = end + kSeparator.size();
  }

  PresetManager store(world->engine.get());
  const fs::path userDir = store.getUserPresetDir();
  const std::vector<std::string> users = store.getUserPresetNames();
  for (size_t i = 0; i < users.size(); ++i) {
    checkLoad(userDir / (users[i] + kExtension),
              [&] { return store.loadUserPreset(static_cast<int>(i)); });
  }
  const std::vector<std::string> factory = store.getFactoryPresetNames();
  for (size_t i = 0; i < factory.size(); ++i) {
    checkLoad(world->data / "factory-presets" / (factory[i] + kExtension),
              [&] { return store.loadFactoryPreset(static_cast<int>(i)); });
  }
  // Indices outside the lists are refused and change nothing.
  for (const int index : {-1, static_cast<int>(users.size())}) {
    const std::vector<std::uint8_t> before = engineState();
    if (store.loadUserPreset(index) || engineState() != before) std::abort();
  }
  for (const int index : {-1, static_cast<int>(factory.size())}) {
    const std::vector<std::uint8_t> before = engineState();
    if (store.loadFactoryPreset(index) || engineState() != before) std::abort();
  }
  // What was loaded last saves and lists under a new name, and deletes again.
  if (store.savePreset("fuzz saved")) {
    const std::vector<std::string> after = store.getUserPresetNames();
    int found = -1;
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] == "fuzz saved") found = static_cast<int>(i);
    if (found < 0 || !store.deleteUserPreset(found, "fuzz saved")) std::abort();
  }
  return 0;
}
