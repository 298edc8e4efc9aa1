#include "tools/tarvofx-host/HostCommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/TFXPreset.h"
#include "platform/audiounit/AudioUnitBase.h"
#include "platform/audiounit/PortSymbol.h"
#include "platform/audiounit/StateArchive.h"
#include "platform/audiounit/UserPresetStore.h"
#include "platform/foundation/DocumentsFolder.h"
#include "tools/tarvofx-host/OfflineHost.h"
#include "tools/tarvofx-host/PluginLibrary.h"
#include "tools/tarvofx-host/ReplacementFile.h"
#include "tools/tarvofx-host/SignalCleanup.h"
#include "tools/tarvofx-host/WavReader.h"
#include "tools/tarvofx-host/WavWriter.h"

const char* const kHostUsage =
    "usage: tarvofx-host --plugin FOLDER|FILE.so [options]\n"
    "Loads the Tarvo FX plug-in and renders a WAV file through it.\n"
    "  --plugin PATH            the plug-in folder (or its .so file)\n"
    "  --in FILE.wav            input: 16-bit or 24-bit integer or 32-bit float, mono or stereo\n"
    "  --out FILE.wav           output (replaced only when complete); needs --in\n"
    "  --format pcm16|pcm24|float  output samples (default: as the input)\n"
    "  --float                  same as --format float\n"
    "  --tail SECONDS           render this much silence after the input (0 to 600)\n"
    "  --preroll SECONDS        silence rendered and dropped before the input, so the\n"
    "                           plug-in's start-up fades are over (0 to 10, default 0.2)\n"
    "  --block FRAMES           frames per render call (1 to 4096, default 512)\n"
    "  --tempo BPM              host tempo (default 120)\n"
    "  --stopped                transport not moving\n"
    "  --param NAME|SYMBOL|ADDRESS=VALUE[@FRAME]  parameter event (repeatable); the name\n"
    "                           as listed, its LV2 port symbol (tempo_delay) or address\n"
    "  --midi HEX[,HEX[,HEX]][@FRAME]      MIDI event, e.g. 90,3c,64@0 (repeatable)\n"
    "  --preset NUMBER|NAME     factory preset to render with (default: the plug-in's\n"
    "                           first, see --list-presets; Init has every effect at rest)\n"
    "  --user-preset NAME       user preset to render with\n"
    "  --load-state FILE        restore a saved state before rendering\n"
    "  --save-state FILE        save the state after rendering\n"
    "  --save-user-preset NAME  save the state as a user preset after rendering\n"
    "  --list-presets           list the factory and user presets\n"
    "  --list-parameters        list the parameters with their addresses and ranges\n"
    "  --verbose                let the plug-in's own log through (stdout, stderr)\n"
    "  --help                   this text\n"
    "Exit status: 0 done, 1 a file or the plug-in failed, 2 a bad command line.\n";

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkFrames = 65536;         // frames per file read and write
constexpr std::uint64_t kMaxStateBytes = 16 << 20;  // a saved state is a few kilobytes

struct Options {
  std::string plugin, in, out, loadState, saveState, userPreset, saveUserPreset, preset;
  std::optional<WavFormat::Encoding> format;
  bool stopped = false, listPresets = false, listParameters = false, help = false;
  double tail = 0, tempo = 120, preroll = 0.2;
  std::uint32_t block = 512;
  std::vector<std::string> params, midi;
};

// A failure: the exit code and the one line that says why.
struct Failure {
  int code = 0;
  std::string message;
};
Failure usage(std::string message) { return {2, std::move(message)}; }
Failure failed(std::string message) { return {1, std::move(message)}; }

template <typename T>
bool number(const std::string& text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>)
    r = std::from_chars(text.data(), end, value);
  else
    r = std::from_chars(text.data(), end, value, base);
  return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// A message as one line: control characters (a newline in a file name)
// are shown as C escapes.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) shown += c;
    else if (c == '\n') shown += "\\n";
    else if (c == '\t') shown += "\\t";
    else if (c == '\r') shown += "\\r";
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    }
  }
  return shown;
}

std::string shortNumber(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// "TEXT@FRAME" split; a missing frame is 0.
bool atFrame(const std::string& spec, std::string& text, std::int64_t& frame) {
  const size_t at = spec.rfind('@');
  text = spec.substr(0, at);
  frame = 0;
  return at == std::string::npos || (number(spec.substr(at + 1), frame) && frame >= 0);
}

std::optional<Failure> parse(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--verbose") continue;  // the program's own: shows the plug-in's log
    else if (a == "--plugin") ok = value(o.plugin);
    else if (a == "--in") ok = value(o.in);
    else if (a == "--out") ok = value(o.out);
    else if (a == "--load-state") ok = value(o.loadState);
    else if (a == "--save-state") ok = value(o.saveState);
    else if (a == "--user-preset") ok = value(o.userPreset) && !o.userPreset.empty();
    else if (a == "--save-user-preset") ok = value(o.saveUserPreset) && UserPresetStore::isValidName(o.saveUserPreset);
    else if (a == "--preset") ok = value(o.preset) && !o.preset.empty();
    else if (a == "--float") o.format = WavFormat::Encoding::float32;
    else if (a == "--format") {
      ok = value(v);
      if (v == "pcm16") o.format = WavFormat::Encoding::pcm16;
      else if (v == "pcm24") o.format = WavFormat::Encoding::pcm24;
      else if (v == "float") o.format = WavFormat::Encoding::float32;
      else ok = false;
    }
    else if (a == "--stopped") o.stopped = true;
    else if (a == "--list-presets") o.listPresets = true;
    else if (a == "--list-parameters") o.listParameters = true;
    else if (a == "--tail") ok = value(v) && number(v, o.tail) && o.tail >= 0 && o.tail <= 600;
    else if (a == "--preroll") ok = value(v) && number(v, o.preroll) && o.preroll >= 0 && o.preroll <= 10;
    else if (a == "--tempo") ok = value(v) && number(v, o.tempo) && o.tempo > 0 && o.tempo < 1000;
    else if (a == "--block") ok = value(v) && number(v, o.block) && o.block >= 1 && o.block <= 4096;
    else if (a == "--param") ok = value(v) && (o.params.push_back(v), true);
    else if (a == "--midi") ok = value(v) && (o.midi.push_back(v), true);
    else return usage("unknown option " + a + " (see --help)");
    if (!ok && a == "--save-user-preset" && !o.saveUserPreset.empty())
      return usage("bad or missing value for --save-user-preset: \"" + o.saveUserPreset +
                   "\" (a name is not empty, \".\" or \"..\", and holds no slash, backslash or "
                   "control character)");
    if (!ok) return usage("bad or missing value for " + a + (v.empty() ? "" : ": " + v));
  }
  if (o.help) return std::nullopt;
  if (o.plugin.empty()) return usage("--plugin is required (see --help)");
  if (o.in.empty() != o.out.empty()) return usage("--in and --out go together");
  if (o.in.empty() && (!o.params.empty() || !o.midi.empty() || o.tail > 0 || o.format))
    return usage("--param, --midi, --tail and --format need --in and --out");
  int sources = 0;
  for (const std::string* s : {&o.preset, &o.userPreset, &o.loadState}) sources += !s->empty();
  if (sources > 1) return usage("--preset, --user-preset and --load-state each choose the state: give one");
  return std::nullopt;
}

// The bytes of a small regular file.
std::optional<Failure> readSmallFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  std::optional<Failure> failure;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    failure = failed(path + " is not a regular file");
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxStateBytes)
    failure = failed(path + " is too large for a saved state");
  if (!failure) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size()) failure = failed("cannot read " + path);
  }
  ::close(fd);
  return failure;
}

std::vector<std::uint8_t> stateData(AudioUnitBase& unit) {
  const Dictionary state = unit.fullState();
  const auto data = state.find("data");
  return data == state.end() ? std::vector<std::uint8_t>{} : data->second;
}

// Whether `load` changed the unit's state: the unit says nothing when it
// refuses a preset document, so a marked state goes in first, and a load
// that leaves the mark in place was refused (the earlier state is then put
// back).
template <typename Load>
bool loads(AudioUnitBase& unit, Load load) {
  const Dictionary before = unit.fullState();
  TFXPreset mark("tarvofx-host: nothing loaded");
  mark.x = 0.123f;
  Dictionary marked = before;
  mark.serialize(marked["data"]);
  unit.setFullState(marked);
  const std::vector<std::uint8_t> markedData = stateData(unit);
  const auto beforeData = before.find("data");
  if (beforeData != before.end() && markedData == beforeData->second) {
    load();  // a unit that keeps no such document: nothing to compare
    return true;
  }
  load();
  if (stateData(unit) != markedData) return true;
  unit.setFullState(before);
  return false;
}

std::string presetList(const std::vector<AudioUnitPreset>& presets) {
  std::string text;
  for (const auto& p : presets) text += (text.empty() ? "" : ", ") + std::to_string(p.number) + " " + p.name;
  return text.empty() ? "none" : text;
}

std::string codeText(const std::vector<std::uint8_t>& code) { return {code.begin(), code.end()}; }

// A saved state is the plug-in's own: the unit's codes (type, subtype,
// manufacturer) where the state names them.
std::optional<Failure> checkIdentity(const std::string& path, const Dictionary& state, AudioUnitBase& unit) {
  const Dictionary own = unit.fullState();
  for (const char* key : {"type", "subtype", "manufacturer"}) {
    const auto theirs = state.find(key), ours = own.find(key);
    if (theirs != state.end() && ours != own.end() && theirs->second != ours->second)
      return failed(path + " is the saved state of another plug-in (its " + key + " is \"" +
                    codeText(theirs->second) + "\", this plug-in's \"" + codeText(ours->second) + "\")");
  }
  return std::nullopt;
}

std::optional<Failure> chooseState(const Options& o, const std::vector<std::uint8_t>& stateBytes,
                                   const UserPresetStore& userPresets, const PluginLibrary& library,
                                   AudioUnitBase& unit) {
  if (!o.loadState.empty()) {
    const auto state = StateArchive::decode(stateBytes);
    if (!state) return failed(o.loadState + " is not a saved state of the plug-in");
    const auto data = state->find("data");
    if (data == state->end() || data->second.empty())
      return failed(o.loadState + " holds no plug-in data");
    if (auto failure = checkIdentity(o.loadState, *state, unit)) return failure;
    if (!loads(unit, [&] { unit.setFullState(*state); }))
      return failed(o.loadState + ": the plug-in refused the saved data (damaged)");
    return std::nullopt;
  }
  if (!o.userPreset.empty()) {
    const auto presets = userPresets.presets();
    for (const auto& p : presets)
      if (p.name == o.userPreset) {
        if (!loads(unit, [&] { unit.setCurrentPreset(p); }))
          return failed("user preset \"" + p.name + "\" cannot be read (damaged)");
        return std::nullopt;
      }
    return usage("no user preset named \"" + o.userPreset + "\" in " + userPresets.folder() +
                 " (there are: " + presetList(presets) + ")");
  }
  const auto factory = unit.factoryPresets();
  std::optional<AudioUnitPreset> chosen;
  if (!o.preset.empty()) {
    // Every installation ships factory presets (Init among them).
    if (factory.empty())
      return failed("the plug-in has no factory presets: its data folder " + library.dataFolder() +
                    " holds none (a damaged installation)");
    std::int64_t n = 0;
    const bool isNumber = number(o.preset, n);
    for (const auto& p : factory)
      if (isNumber ? p.number == n : p.name == o.preset) chosen = p;
    if (!chosen)
      return usage("no factory preset " + (isNumber ? o.preset : "named \"" + o.preset + "\"") +
                   " (there are: " + presetList(factory) + ")");
  } else {
    // The preset the unit starts with must have loaded too.
    chosen = unit.currentPreset();
    if (chosen && chosen->number < 0) chosen.reset();
  }
  if (chosen && !loads(unit, [&] { unit.setCurrentPreset(*chosen); }))
    return failed("factory preset " + std::to_string(chosen->number) + " \"" + chosen->name +
                  "\" cannot be read (damaged)");
  return std::nullopt;
}

std::optional<Failure> parameterEvent(const std::string& spec, AudioUnitBase& unit,
                                      std::uint64_t frames, OfflineHost::ParameterChange& c) {
  std::string text;
  const auto tree = unit.parameterTree();
  const size_t eq = spec.find('=');
  if (!atFrame(spec, text, c.frame) || eq == std::string::npos || eq >= text.size())
    return usage("bad --param " + spec + " (NAME|ADDRESS=VALUE[@FRAME])");
  const std::string name = text.substr(0, eq);
  const AudioUnitParameter* parameter = nullptr;
  if (number(name, c.address)) {
    parameter = tree ? tree->parameterWithAddress(c.address) : nullptr;
  } else if (tree) {
    for (const auto& p : tree->allParameters())
      if (p->identifier() == name) parameter = p.get();
    if (parameter == nullptr)
      for (const auto& p : tree->allParameters())
        if (lv2PortSymbol(p->displayName()) == name) parameter = p.get();
  }
  if (parameter == nullptr) {
    const auto count = tree ? tree->allParameters().size() : 0;
    return usage("--param " + spec + ": the plug-in has no parameter " + name + " (" +
                 std::to_string(count) + " parameters, see --list-parameters)");
  }
  c.address = parameter->address();
  if (!number(text.substr(eq + 1), c.value) || !std::isfinite(c.value) ||
      c.value < parameter->minValue() || c.value > parameter->maxValue())
    return usage("--param " + spec + ": the value of " + parameter->identifier() + " goes from " +
                 shortNumber(parameter->minValue()) + " to " + shortNumber(parameter->maxValue()));
  if (static_cast<std::uint64_t>(c.frame) >= frames)
    return usage("--param " + spec + ": frame past the end of the render (" +
                 std::to_string(frames) + " frames)");
  return std::nullopt;
}

std::optional<Failure> midiEvent(const std::string& spec, std::uint64_t frames,
                                 OfflineHost::Midi& m) {
  std::string text;
  bool ok = atFrame(spec, text, m.frame);
  size_t start = 0;
  while (ok && start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    unsigned byte = 0;
    ok = number(text.substr(start, comma - start), byte, 16) && byte <= 0xFF;
    m.bytes.push_back(static_cast<std::uint8_t>(byte));
    start = comma + 1;
  }
  if (!ok || m.bytes.empty() || m.bytes.size() > 3)
    return usage("bad --midi " + spec + " (1 to 3 hex bytes, e.g. 90,3c,64@0)");
  if (static_cast<std::uint64_t>(m.frame) >= frames)
    return usage("--midi " + spec + ": frame past the end of the render (" +
                 std::to_string(frames) + " frames)");
  return std::nullopt;
}

void listParameters(AudioUnitBase& unit, std::ostream& out) {
  for (const auto& p : unit.parameterTree()->allParameters())
    out << p->address() << " " << p->displayName() << " = " << p->stringFromValue(nullptr) << " ("
        << p->minValue() << " to " << p->maxValue() << ")\n";
}

void listPresets(AudioUnitBase& unit, const UserPresetStore& userPresets, std::ostream& out) {
  for (const auto& p : unit.factoryPresets()) out << printable("factory " + std::to_string(p.number) + " " + p.name) << "\n";
  for (const auto& p : userPresets.presets()) out << printable("user " + std::to_string(p.number) + " " + p.name) << "\n";
  const auto current = unit.currentPreset();
  out << printable("current " + (current ? std::to_string(current->number) + " " + current->name : "none"))
      << "\n";
}

// The user preset of that name, else a new one numbered below the others.
AudioUnitPreset userPresetNamed(const UserPresetStore& userPresets, const std::string& name) {
  std::int64_t lowest = 0;
  for (const auto& p : userPresets.presets()) {
    if (p.name == name) return p;
    lowest = std::min(lowest, p.number);
  }
  return {lowest - 1, name};
}

// "12%  0:07 of 1:00" on one terminal line, redrawn at most a few times a second.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, const HostTerminal& terminal, std::uint64_t total, double rate)
      : err_(err), terminal_(terminal), total_(total), rate_(rate) {}
  ~ProgressLine() { finish(); }

  // Clears the line, so what follows starts on an empty one.
  void finish() {
    if (shown_) err_ << "\r\033[K" << std::flush;
    shown_ = false;
    SignalCleanup::setLine(-1);
  }

  void update(std::uint64_t done) {
    if (!terminal_.progress || total_ == 0) return;
    const double now = seconds();
    if (now < terminal_.progressAfterSeconds || (shown_ && now - lastShown_ < 0.25 && done < total_))
      return;
    lastShown_ = now;
    shown_ = true;
    SignalCleanup::setLine(terminal_.fd);
    err_ << "\rrendering " << (done * 100 / total_) << "%  " << clock(done) << " of "
         << clock(total_) << "\033[K" << std::flush;
  }

 private:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  std::string clock(std::uint64_t frames) const {
    const auto s = static_cast<std::uint64_t>(static_cast<double>(frames) / rate_);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
    return text;
  }

  std::ostream& err_;
  const HostTerminal& terminal_;
  std::uint64_t total_;
  double rate_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool shown_ = false;
  double lastShown_ = 0;
};

// Reads, renders and writes the file in large blocks.
std::optional<Failure> renderFile(WavReader& reader, std::uint64_t tailFrames, OfflineHost& host,
                                  WavWriter& writer, ProgressLine& progress) {
  const std::uint32_t channels = reader.format().channels;
  // Whole render blocks, so the unit sees the same blocks however the file is cut;
  // no more than the render needs.
  const std::uint64_t total = reader.frames() + tailFrames;
  const std::size_t block = host.blockFrames;
  const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
      std::max<std::size_t>(kChunkFrames / block, 1) * block, (total + block - 1) / block * block));
  std::vector<float> in(chunk * channels), out(chunk * channels);
  std::vector<float*> inputs(channels), outputs(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    inputs[c] = in.data() + c * chunk;
    outputs[c] = out.data() + c * chunk;
  }
  std::string error;
  std::uint64_t done = 0;
  while (done < total) {
    std::size_t got = 0;
    if (!reader.read(inputs.data(), chunk, got, error)) return failed(error);
    // The input's last chunk may end mid-block: silence fills it up.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
    for (std::uint32_t c = 0; c < channels && got > 0; ++c)
      std::fill(inputs[c] + got, inputs[c] + wanted, 0.0f);
    const bool tail = got == 0;
    got = wanted;
    if (!host.process(tail ? nullptr : inputs.data(), outputs.data(), got, error))
      return failed(error);
    if (!writer.write(outputs.data(), got, error)) return failed(error);
    done += got;
    progress.update(done);
  }
  return std::nullopt;
}

// Whether two paths name one file: the same file when both exist, else the
// same place once links are followed.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA != hasB) return false;
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(fs::absolute(ReplacementFile::resolve(a), ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(ReplacementFile::resolve(b), eb), eb);
  return !ea && !eb && pa == pb;
}

// The folder the plug-in keeps its user presets in, wherever a host loads
// it: "User Presets" in its documents folder, which is named after its
// bundle (DocumentsFolder). The host lists, loads and saves there too.
std::string userPresetFolder(const std::string& library) {
  std::error_code ec;
  fs::path bundle = fs::weakly_canonical(fs::path(library), ec).parent_path();
  if (ec) bundle = fs::path(library).parent_path();
  std::string name = bundle.filename().string();
  if (name.size() > 4 && name.ends_with(".lv2")) name.resize(name.size() - 4);
  return DocumentsFolder::pathFor(name) + "/User Presets";
}

// The reason at the end of a ReplacementFile's message ("...: Reason").
std::string reasonIn(const std::string& error) {
  const size_t colon = error.rfind(": ");
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

// A user preset's file as the plug-in's store keeps it: its number and the
// unit's state.
std::vector<std::uint8_t> userPresetBytes(const AudioUnitPreset& preset, const Dictionary& state) {
  const std::string number = std::to_string(preset.number);
  return StateArchive::encode(
      {{"number", {number.begin(), number.end()}}, {"state", StateArchive::encode(state)}});
}

// The check the save makes, before anything is written: the folder (or the
// nearest one there is, where it would be made) takes a new file, and an
// earlier preset of that name may be written.
std::optional<Failure> checkUserPreset(const std::string& folder, const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return failed("cannot save the user preset " + file + ": not a regular file");
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
      return failed("cannot save the user preset " + file + ": " + std::strerror(errno));
  } else if (errno == ENAMETOOLONG) {
    return failed("cannot save the user preset " + file + ": " + std::strerror(errno));
  }
  fs::path at = folder;
  while (::stat(at.c_str(), &st) != 0 && errno == ENOENT && at.has_relative_path() && at != at.parent_path())
    at = at.parent_path();
  int reason = 0;
  if (::stat(at.c_str(), &st) != 0) reason = errno;
  else if (!S_ISDIR(st.st_mode)) reason = ENOTDIR;
  else if (::faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) != 0) reason = errno;
  if (reason != 0)
    return failed("cannot save the user preset in " + folder + ": " +
                  (at.string() == folder ? "" : at.string() + ": ") + std::strerror(reason));
  // The folder may not be there yet: the nearest one that is says how long
  // a name may be.
  const long longest = ::pathconf(at.c_str(), _PC_NAME_MAX);
  if (file.size() >= PATH_MAX ||
      fs::path(file).filename().string().size() > static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX))
    return failed("cannot save the user preset " + file + ": " + std::strerror(ENAMETOOLONG));
  return std::nullopt;
}

// Files the command writes must not be files it reads or writes otherwise:
// only the output may replace the input, and a saved state the one loaded.
std::optional<Failure> checkDistinct(const Options& o, const std::string& userPresetFile) {
  struct Named {
    const char* option;
    const std::string& path;
  };
  const Named named[] = {{"--in", o.in},
                         {"--load-state", o.loadState},
                         {"--out", o.out},
                         {"--save-state", o.saveState},
                         {"--save-user-preset", userPresetFile}};
  for (std::size_t w = 2; w < std::size(named); ++w)
    for (std::size_t x = 0; x < w; ++x) {
      const Named& written = named[w];
      const Named& other = named[x];
      if (written.path.empty() || other.path.empty()) continue;
      if ((w == 2 && x == 0) || (w == 3 && x == 1)) continue;
      // A device written to (/dev/null) is no file a command could lose.
      struct stat st {};
      if (::stat(written.path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) continue;
      if (sameFile(written.path, other.path))
        return usage(std::string(other.option) + " and " + written.option + " name the same file: " +
                     written.path);
    }
  return std::nullopt;
}

// Tests meet the program between the output's rename and the state's: with
// a descriptor named here it writes one byte to it and waits for one back.
void pauseForTest() {
  const char* named = std::getenv("TARVOFX_HOST_COMMIT_PAUSE_FD");
  int fd = -1;
  if (named == nullptr || !number(std::string(named), fd) || fd < 0) return;
  char byte = 'c';
  if (::write(fd, &byte, 1) != 1) return;
  while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

int run(const Options& o, std::ostream& out, std::ostream& err, const HostTerminal& terminal) {
  auto fail = [&](const Failure& f) {
    err << "tarvofx-host: " << printable(f.message) << "\n";
    return f.code;
  };
  std::string error;
  WavReader reader;
  if (!o.in.empty()) {
    if (!reader.open(o.in, error)) return fail(failed(error));
    if (reader.frames() == 0) return fail(failed(o.in + ": no audio frames (the data chunk is empty)"));
  }
  std::vector<std::uint8_t> stateBytes;
  if (!o.loadState.empty())
    if (auto failure = readSmallFile(o.loadState, stateBytes)) return fail(*failure);
  // Everything the command names is checked before the plug-in loads and
  // any file is written: the files it reads, those it writes (their
  // temporaries made now), the user preset's place.
  if (auto failure = checkDistinct(o, "")) return fail(*failure);
  if (!o.out.empty() && !ReplacementFile::checkWritable(o.out, error)) return fail(failed(error));
  if (!o.saveState.empty() && !ReplacementFile::checkWritable(o.saveState, error))
    return fail(failed(error));
  const std::string libraryFile = PluginLibrary::find(o.plugin, error);
  if (libraryFile.empty()) return fail(failed(error));
  const UserPresetStore userPresets(userPresetFolder(libraryFile));
  std::string presetFile;
  if (!o.saveUserPreset.empty()) {
    presetFile = userPresets.folder() + "/" + o.saveUserPreset + ".aupreset";
    if (auto failure = checkDistinct(o, presetFile)) return fail(*failure);
    if (auto failure = checkUserPreset(userPresets.folder(), presetFile)) return fail(*failure);
  }
  std::uint64_t tailFrames = 0;
  WavWriter writer;
  ReplacementFile stateFile, presetReplacement;
  if (!o.in.empty()) {
    const WavFormat& format = reader.format();
    tailFrames = static_cast<std::uint64_t>(std::llround(o.tail * format.sampleRate));
    WavFormat outputFormat = format;
    if (o.format) outputFormat.encoding = *o.format;
    if (!writer.open(o.out, outputFormat, error, reader.frames() + tailFrames)) return fail(failed(error));
  }
  if (!o.saveState.empty() && !stateFile.open(o.saveState, error)) return fail(failed(error));

  const auto library = PluginLibrary::open(o.plugin, error);
  if (!library) return fail(failed(error));
  if (o.in.empty() && !o.listPresets && !o.listParameters && o.saveState.empty() &&
      o.saveUserPreset.empty()) {
    fail(usage("nothing to do: give --in and --out, --list-presets, --list-parameters, "
               "--save-state or --save-user-preset"));
    err << kHostUsage;
    return 2;
  }
  auto unit = library->createAudioUnit(nullptr, error);
  if (!unit) return fail(failed(error));
  const bool usesState = !o.in.empty() || !o.saveState.empty() || !o.saveUserPreset.empty();
  if (usesState || !o.preset.empty() || !o.userPreset.empty() || !o.loadState.empty())
    if (auto failure = chooseState(o, stateBytes, userPresets, *library, *unit)) return fail(*failure);

  std::unique_ptr<OfflineHost> host;
  if (!o.in.empty()) {
    const WavFormat& format = reader.format();
    const std::uint64_t total = reader.frames() + tailFrames;
    host = std::make_unique<OfflineHost>(unit);
    host->tempo = o.tempo;
    host->playing = !o.stopped;
    host->blockFrames = o.block;
    host->prerollFrames = static_cast<std::uint64_t>(std::llround(o.preroll * format.sampleRate));
    for (const auto& spec : o.params) {
      OfflineHost::ParameterChange change;
      if (auto failure = parameterEvent(spec, *unit, total, change)) return fail(*failure);
      host->addParameterChange(change);
    }
    for (const auto& spec : o.midi) {
      OfflineHost::Midi midi;
      if (auto failure = midiEvent(spec, total, midi)) return fail(*failure);
      host->addMidi(midi);
    }
  }
  if (o.listParameters) listParameters(*unit, out);
  if (o.listPresets) listPresets(*unit, userPresets, out);
  if (host) {
    const WavFormat& format = reader.format();
    if (!reader.warning().empty())
      err << "tarvofx-host: warning: " << printable(o.in + ": " + reader.warning()) << "\n";
    if (!host->start(format.sampleRate, format.channels, error)) return fail(failed(error));
    ProgressLine progress(err, terminal, reader.frames() + tailFrames, format.sampleRate);
    const auto failure = renderFile(reader, tailFrames, *host, writer, progress);
    progress.finish();
    if (failure) return fail(*failure);
    host->stop();
  }
  // Every file is complete and on disk before the first replaces its
  // earlier version.
  if (stateFile.isOpen()) {
    const std::vector<std::uint8_t> bytes = StateArchive::encode(unit->fullState());
    if (!stateFile.write(bytes.data(), bytes.size(), error) || !stateFile.finish(error))
      return fail(failed(error));
  }
  if (!o.saveUserPreset.empty()) {
    // Its folder is made only now, when the command writes.
    std::error_code ec;
    fs::create_directories(userPresets.folder(), ec);
    const std::vector<std::uint8_t> bytes =
        userPresetBytes(userPresetNamed(userPresets, o.saveUserPreset), unit->fullState());
    if (ec || !presetReplacement.open(presetFile, error) ||
        !presetReplacement.write(bytes.data(), bytes.size(), error) || !presetReplacement.finish(error))
      return fail(failed("cannot save the user preset " + presetFile + ": " +
                         (ec ? ec.message() : reasonIn(error))));
  }
  if (host && !writer.finish(error)) return fail(failed(error));
  {
    // The files are replaced together: a signal from here on waits until
    // all are (and then ends the program as it would have). The user preset
    // goes first, so if it cannot be replaced the output and the state stay
    // as they were.
    SignalCleanup::Hold hold;
    if (presetReplacement.isOpen() && !presetReplacement.commit(error))
      return fail(failed("cannot save the user preset " + presetFile + ": " + reasonIn(error)));
    if (host && !writer.commit(error)) return fail(failed(error));
    pauseForTest();
    if (stateFile.isOpen() && !stateFile.commit(error)) return fail(failed(error));
  }
  if (host) {
    out << printable("rendered " + std::to_string(writer.framesWritten()) + " frames to " + o.out) << "\n";
    for (const auto& m : host->midiReceived()) {
      out << "midi out " << m.sampleTime << " cable " << int(m.cable) << ":";
      for (const auto b : m.bytes) out << " " << int(b);
      out << "\n";
    }
  }
  if (host && writer.samplesClipped() > 0)
    err << "tarvofx-host: warning: "
        << printable(std::to_string(writer.samplesClipped()) + " samples clipped in " + o.out)
        << " (beyond full scale; --format float keeps them)\n";
  return 0;
}

}  // namespace

int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const HostTerminal& terminal) {
  Options options;
  if (auto failure = parse(args, options)) {
    err << "tarvofx-host: " << printable(failure->message) << "\n";
    return failure->code;
  }
  if (options.help) {
    out << kHostUsage;
    return 0;
  }
  return run(options, out, err, terminal);
}
