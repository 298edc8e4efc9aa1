/*
 * Keeps each user preset as a file in one folder. The file is an archive holding two entries: the
 * preset's number as decimal text, and the unit's state as a nested archive. A preset's name is
 * its file name without the extension. presets and state read files back through read and parse,
 * which drop anything malformed. save writes to a temporary file and renames it into place.
 */
#include "platform/audiounit/UserPresetStore.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/audiounit/StateArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".aupreset";
// A preset file larger than this is not one of ours.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// The error pointer is optional; with null, only the return value reports the failure.
void fail(AudioUnitError* error, std::int32_t code, const std::string& message) {
  if (error != nullptr) *error = {code, message};
}

// The string's bytes without a terminator, as the archive stores them.
std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

UserPresetStore::UserPresetStore(std::string folder) : folder_(std::move(folder)) {}

bool UserPresetStore::isValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
  });
}

std::string UserPresetStore::fileFor(const std::string& name) const {
  // For example, folder "/p" and name "Warm" give "/p/Warm.aupreset"; the name is not checked
  // here.
  return folder_ + "/" + name + kExtension;
}

std::optional<UserPresetStore::Entry> UserPresetStore::read(const std::string& file) const {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  // A missing file, or one whose size cannot be read, gives nothing, like an oversized one.
  if (ec || size > kMaxFileSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto contents = parse(bytes);
  if (!contents) return std::nullopt;
  // The preset's name comes from the file name, not from anything stored inside the file.
  return Entry{{contents->number, fs::path(file).stem().string()}, std::move(contents->state)};
}

std::optional<UserPresetStore::Contents> UserPresetStore::parse(const std::vector<std::uint8_t>& bytes) {
  const auto outer = StateArchive::decode(bytes);
  if (!outer || !outer->count("number") || !outer->count("state")) return std::nullopt;
  // The state is an archive nested inside the outer archive's "state" value.
  auto state = StateArchive::decode(outer->at("state"));
  const auto& digits = outer->at("number");
  std::int64_t number = 0;
  const char* first = reinterpret_cast<const char*>(digits.data());
  const auto parsed = std::from_chars(first, first + digits.size(), number);
  // The number must be all of the text and negative: "-3" passes, while "-3x" fails on ptr and "5"
  // fails on the sign.
  if (!state || parsed.ec != std::errc() || parsed.ptr != first + digits.size() || number >= 0)
    return std::nullopt;
  return Contents{number, std::move(*state)};
}

std::vector<AudioUnitPreset> UserPresetStore::presets() const {
  std::vector<AudioUnitPreset> found;
  std::error_code ec;
  // A directory error ends the scan quietly, so a missing folder gives an empty list.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != kExtension) continue;
    if (auto entry = read(it->path().string())) found.push_back(entry->preset);
  }
  // Sorted by name with std::string's byte comparison, so "B" comes before "a".
  std::sort(found.begin(), found.end(),
            [](const AudioUnitPreset& a, const AudioUnitPreset& b) { return a.name < b.name; });
  return found;
}

bool UserPresetStore::save(const AudioUnitPreset& preset, const Dictionary& state,
                           AudioUnitError* error) {
  if (preset.number >= 0 || !isValidName(preset.name)) {
    fail(error, AudioUnitStatus::invalidParameter, "not a user preset: " + preset.name);
    return false;
  }
  std::error_code ec;
  // Errors are ignored here; a folder that cannot be made shows up as the write failure below.
  fs::create_directories(folder_, ec);
  const Dictionary outer = {{"number", text(std::to_string(preset.number))},
                            {"state", StateArchive::encode(state)}};
  const std::vector<std::uint8_t> bytes = StateArchive::encode(outer);
  // Written beside the preset and renamed over it: a failed save leaves the
  // earlier file whole.
  const std::string file = fileFor(preset.name);
  // This name lacks the .aupreset extension, so presets never lists a half-written file.
  const std::string temporary = folder_ + "/.saving-" + preset.name;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      fs::remove(temporary, ec);
      fail(error, AudioUnitStatus::invalidFilePath, "cannot write " + file);
      return false;
    }
  }
  // rename replaces an existing preset file of the same name in one step.
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    fail(error, AudioUnitStatus::invalidFilePath, "cannot write " + file);
    return false;
  }
  return true;
}

std::optional<Dictionary> UserPresetStore::state(const AudioUnitPreset& preset,
                                                 AudioUnitError* error) const {
  // Checked before any path is built, so a name such as "../x" never reaches the file system.
  if (!isValidName(preset.name)) {
    fail(error, AudioUnitStatus::invalidParameter, "not a user preset: " + preset.name);
    return std::nullopt;
  }
  auto entry = read(fileFor(preset.name));
  if (!entry) {
    // Missing, oversized and malformed files all give the same error.
    fail(error, AudioUnitStatus::invalidFilePath, "no user preset named " + preset.name);
    return std::nullopt;
  }
  return std::move(entry->state);
}
