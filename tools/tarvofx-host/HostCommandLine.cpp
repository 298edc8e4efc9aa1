#include "tools/tarvofx-host/HostCommandLine.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/audiounit/AudioUnitBase.h"
#include "platform/audiounit/StateArchive.h"
#include "tools/tarvofx-host/OfflineHost.h"
#include "tools/tarvofx-host/PluginLibrary.h"
#include "tools/tarvofx-host/WavFile.h"

namespace {

struct Options {
  std::string plugin, in, out, loadState, saveState, userPreset, saveUserPreset;
  bool floatOutput = false, stopped = false, listPresets = false, listParameters = false;
  double tail = 0, tempo = 120;
  std::uint32_t block = 512;
  std::optional<std::int64_t> preset;
  std::vector<std::string> params, midi;
};

template <typename T>
bool number(const std::string& text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>)
    r = std::from_chars(text.data(), end, value);
  else
    r = std::from_chars(text.data(), end, value, base);
  return r.ec == std::errc() && r.ptr == end;
}

// "TEXT@FRAME" split; a missing frame is 0.
bool atFrame(const std::string& spec, std::string& text, std::int64_t& frame) {
  const size_t at = spec.rfind('@');
  text = spec.substr(0, at);
  frame = 0;
  return at == std::string::npos || (number(spec.substr(at + 1), frame) && frame >= 0);
}

bool parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (a == "--plugin") ok = value(o.plugin);
    else if (a == "--in") ok = value(o.in);
    else if (a == "--out") ok = value(o.out);
    else if (a == "--load-state") ok = value(o.loadState);
    else if (a == "--save-state") ok = value(o.saveState);
    else if (a == "--user-preset") ok = value(o.userPreset);
    else if (a == "--save-user-preset") ok = value(o.saveUserPreset);
    else if (a == "--float") o.floatOutput = true;
    else if (a == "--stopped") o.stopped = true;
    else if (a == "--list-presets") o.listPresets = true;
    else if (a == "--list-parameters") o.listParameters = true;
    else if (a == "--tail") ok = value(v) && number(v, o.tail) && o.tail >= 0 && o.tail <= 600;
    else if (a == "--tempo") ok = value(v) && number(v, o.tempo) && o.tempo > 0 && o.tempo < 1000;
    else if (a == "--block") ok = value(v) && number(v, o.block) && o.block >= 1 && o.block <= 4096;
    else if (a == "--preset") ok = value(v) && number(v, o.preset.emplace()) && *o.preset >= 0;
    else if (a == "--param") ok = value(v) && (o.params.push_back(v), true);
    else if (a == "--midi") ok = value(v) && (o.midi.push_back(v), true);
    else {
      error = "unknown option " + a;
      return false;
    }
    if (!ok) {
      error = "bad or missing value for " + a;
      return false;
    }
  }
  if (o.plugin.empty()) error = "--plugin is required";
  else if (o.in.empty() != o.out.empty()) error = "--in and --out go together";
  return error.empty();
}

bool parameterEvent(const std::string& spec, AudioUnitBase& unit, OfflineHost::ParameterChange& c) {
  std::string text;
  if (!atFrame(spec, text, c.frame)) return false;
  const size_t eq = text.find('=');
  if (eq == std::string::npos || !number(text.substr(eq + 1), c.value)) return false;
  const std::string name = text.substr(0, eq);
  if (number(name, c.address)) return true;
  for (const auto& p : unit.parameterTree()->allParameters())
    if (p->identifier() == name) {
      c.address = p->address();
      return true;
    }
  return false;
}

bool midiEvent(const std::string& spec, OfflineHost::Midi& m) {
  std::string text;
  if (!atFrame(spec, text, m.frame)) return false;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    unsigned byte = 0;
    if (!number(text.substr(start, comma - start), byte, 16) || byte > 0xFF) return false;
    m.bytes.push_back(static_cast<std::uint8_t>(byte));
    start = comma + 1;
  }
  return !m.bytes.empty() && m.bytes.size() <= 3;
}

bool readBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

void listParameters(AudioUnitBase& unit, std::ostream& out) {
  for (const auto& p : unit.parameterTree()->allParameters())
    out << p->address() << " " << p->displayName() << " = " << p->stringFromValue(nullptr) << " ("
        << p->minValue() << " to " << p->maxValue() << ")\n";
}

void listPresets(AudioUnitBase& unit, std::ostream& out) {
  for (const auto& p : unit.factoryPresets()) out << "factory " << p.number << " " << p.name << "\n";
  for (const auto& p : unit.userPresets()) out << "user " << p.number << " " << p.name << "\n";
  const auto current = unit.currentPreset();
  out << "current " << (current ? std::to_string(current->number) + " " + current->name : "none")
      << "\n";
}

// The user preset of that name, else a new one numbered below the others.
AudioUnitPreset userPresetNamed(AudioUnitBase& unit, const std::string& name) {
  std::int64_t lowest = 0;
  for (const auto& p : unit.userPresets()) {
    if (p.name == name) return p;
    lowest = std::min(lowest, p.number);
  }
  return {lowest - 1, name};
}

int run(const Options& o, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto library = PluginLibrary::open(o.plugin, error);
  if (!library) {
    err << error << "\n";
    return 1;
  }
  auto unit = library->createAudioUnit(nullptr, error);
  if (!unit) {
    err << error << "\n";
    return 1;
  }
  if (!o.loadState.empty()) {
    std::vector<std::uint8_t> bytes;
    const auto state = readBytes(o.loadState, bytes) ? StateArchive::decode(bytes) : std::nullopt;
    if (!state) {
      err << "not a saved state: " << o.loadState << "\n";
      return 1;
    }
    unit->setFullState(*state);
  }
  if (o.preset) unit->setCurrentPreset(AudioUnitPreset{*o.preset, ""});
  if (!o.userPreset.empty()) unit->setCurrentPreset(userPresetNamed(*unit, o.userPreset));
  if (o.listParameters) listParameters(*unit, out);
  if (o.listPresets) listPresets(*unit, out);

  if (!o.in.empty()) {
    OfflineHost host(unit);
    host.tempo = o.tempo;
    host.playing = !o.stopped;
    host.blockFrames = o.block;
    for (const auto& spec : o.params) {
      OfflineHost::ParameterChange change;
      if (!parameterEvent(spec, *unit, change)) {
        err << "bad --param " << spec << "\n";
        return 2;
      }
      host.addParameterChange(change);
    }
    for (const auto& spec : o.midi) {
      OfflineHost::Midi midi;
      if (!midiEvent(spec, midi)) {
        err << "bad --midi " << spec << "\n";
        return 2;
      }
      host.addMidi(midi);
    }
    const auto input = WavFile::read(o.in, error);
    if (!input) {
      err << o.in << ": " << error << "\n";
      return 1;
    }
    WavAudio output;
    const auto tail = static_cast<size_t>(std::llround(o.tail * input->sampleRate));
    if (!host.render(*input, tail, output, error) ||
        !WavFile::write(o.out, output,
                        o.floatOutput ? WavFile::Encoding::float32 : WavFile::Encoding::pcm16,
                        error)) {
      err << error << "\n";
      return 1;
    }
    out << "rendered " << output.frames() << " frames to " << o.out << "\n";
    for (const auto& m : host.midiReceived()) {
      out << "midi out " << m.sampleTime << " cable " << int(m.cable) << ":";
      for (const auto b : m.bytes) out << " " << int(b);
      out << "\n";
    }
  }

  if (!o.saveState.empty() && !writeBytes(o.saveState, StateArchive::encode(unit->fullState()))) {
    err << "cannot write " << o.saveState << "\n";
    return 1;
  }
  if (!o.saveUserPreset.empty()) {
    AudioUnitError failure;
    if (!unit->saveUserPreset(userPresetNamed(*unit, o.saveUserPreset), &failure)) {
      err << "cannot save the user preset: " << failure.message << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string error;
  if (!parse(args, options, error)) {
    err << error << "\n";
    return 2;
  }
  return run(options, out, err);
}
