/*
 * Builds the LV2 bundle's three Turtle texts from a live LumoEffectAU and writes them to disk.
 * describe first writes the manifest and the plug-in description: one control port per parameter
 * in the unit's tree, taking its symbol, name, current value as default, range and comment from
 * the unit, followed by the fixed audio and atom ports from Lv2Effect's port numbers. It then
 * loads each factory preset into the unit in turn, recording that preset's port values and whole
 * state document. Because the description is built before the preset loop, the port defaults are
 * the unit's values on entry. writeBundleDescription runs describe on a fresh unit, and
 * describeBundleMain wraps it for the command line.
 */
#include "hosts/auv3/Lv2Description.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "framework/core/Plugin.h"
#include "hosts/auv3/Lv2Effect.h"
#include "hosts/auv3/Lv2Uris.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "platform/audiounit/PortSymbol.h"

namespace fs = std::filesystem;

namespace lv2description {

namespace {

// The prefix lines placed at the head of every generated text, so each of the three files parses
// on its own.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The plug-in's release: LV2 hosts compare minor, then micro versions when
// the same plug-in comes in two bundles (an even minor version is a release).
constexpr int kMinorVersion = 2;
constexpr int kMicroVersion = 0;

// A float as the shortest text that reads back as the same float, always
// with a decimal point or exponent so Turtle reads a decimal number.
std::string number(float value) {
  // 32 bytes is ample for the shortest float text; to_chars writes no terminator, so result.ptr
  // marks where the text ends.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string s(text, result.ptr);
  // For example 1.0f gives "1", which becomes "1.0". 0.25f stays "0.25", and 1e20f keeps its
  // exponent form unchanged.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// A Turtle string literal.
std::string literal(const std::string& text) {
  // Only the quote, backslash, newline, carriage return and tab are escaped. Every other byte is
  // copied as is, so UTF-8 names pass through unchanged.
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string uri(const std::string& text) { return "<" + text + ">"; }

// The preset's number in decimal after the preset prefix, so presets 0 and 3 get distinct URIs
// that differ only in their last digits.
std::string presetUri(std::int64_t number) { return lv2uris::kPresetPrefix + std::to_string(number); }

// Parameter indices after the sixteen effect amounts.
constexpr std::size_t kX = 16, kY = 17, kScene = 18, kVolume = 19;

// What a control port does, as hosts show it beside the port.
std::string portComment(std::size_t index, const std::string& name, float rest) {
  // The pad, scene and volume ports have fixed texts; every other index is treated as an effect
  // amount and falls to the generic sentence below.
  switch (index) {
    case kX:
      return "Left-right position on the XY pad; while the XY mix plays, the sound morphs between the "
             "eight scenes laid out on it.";
    case kY:
      return "Top-bottom position on the XY pad; while the XY mix plays, the sound morphs between the "
             "eight scenes laid out on it.";
    case kScene:
      return "The scene that plays, A to H; each scene holds its own sixteen amounts and volume.";
    case kVolume:
      return "Output level of the scene that plays, as a linear gain (0 silent, 1 unchanged).";
    default:
      break;
  }
  // `rest` is the plug-in parameter's default. A default of 0 reads "(it rests at 0.0)".
  return "How much " + name + " the scene that plays applies (it rests at " + number(rest) + ").";
}

// The unit's parameters as the host sees them now: symbol and value per port.
std::string portValues(LumoEffectAU& unit) {
  // Reads the tree's current values, so when called right after setCurrentPreset it lists that
  // preset's values. The first port opens the list and later ones join it with " , "; the caller
  // writes the " ;" that follows.
  std::ostringstream out;
  const auto& parameters = unit.parameterTree()->allParameters();
  for (std::size_t i = 0; i < parameters.size(); ++i)
    out << (i == 0 ? "    lv2:port [\n" : " , [\n") << "        lv2:symbol "
        << literal(portSymbol(parameters[i]->displayName())) << " ;\n        pset:value "
        << number(parameters[i]->value()) << "\n    ]";
  return out.str();
}

std::string controlPorts(LumoEffectAU& unit) {
  std::ostringstream out;
  const auto& parameters = unit.parameterTree()->allParameters();
  // The plug-in's parameters are matched to the tree's by position. Every access is guarded by the
  // index check, and a missing one gives a rest of 0 and no integer properties.
  const auto& pluginParameters = unit.getPlugin()->params;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const AudioUnitParameter& p = *parameters[i];
    // lv2:index is the position in the tree, so the control ports occupy 0 to n-1. The audio and
    // atom ports take Lv2Effect's own constants.
    out << (i == 0 ? "    lv2:port [\n" : " , [\n")
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << i << " ;\n"
        << "        lv2:symbol " << literal(portSymbol(p.displayName())) << " ;\n"
        << "        lv2:name " << literal(p.displayName()) << " ;\n"
        << "        lv2:default " << number(p.value()) << " ;\n"
        << "        lv2:minimum " << number(p.minValue()) << " ;\n"
        << "        lv2:maximum " << number(p.maxValue()) << " ;\n"
        << "        rdfs:comment " << literal(portComment(i, p.displayName(),
                                                 i < pluginParameters.size() ? pluginParameters[i]->defaultValue : 0.0f));
    // A linear gain is a coefficient; the amounts, the pad and the scene have no unit.
    if (i == kVolume) out << " ;\n        units:unit units:coef";
    // Type 1 marks the integer parameter. Only that parameter gets the integer and enumeration
    // properties and a scale point per value.
    if (i < pluginParameters.size() && pluginParameters[i]->type == 1) {
      // The integer parameter is the scene; its values are the scenes A to H.
      out << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration";
      // Labels count from the minimum, so the first is always "A": a range of 0 to 7 gives A to H
      // with values 0.0 to 7.0, and a range of 1 to 8 gives A to H with values 1.0 to 8.0.
      for (int v = static_cast<int>(p.minValue()); v <= static_cast<int>(p.maxValue()); ++v) {
        const std::string label(1, static_cast<char>('A' + (v - static_cast<int>(p.minValue()))));
        out << " ;\n        lv2:scalePoint [ rdfs:label " << literal(label) << " ; rdf:value "
            << number(static_cast<float>(v)) << " ]";
      }
    }
    out << "\n    ]";
  }
  return out.str();
}

// Each audio port starts with " , [", continuing the list that controlPorts opened. It therefore
// relies on at least one control port having been written before it.
std::string audioPort(const char* type, std::uint32_t index, const char* symbol, const char* name,
                      const char* comment) {
  std::ostringstream out;
  out << " , [\n        a lv2:AudioPort , lv2:" << type << " ;\n        lv2:index " << index
      << " ;\n        lv2:symbol " << literal(symbol) << " ;\n        lv2:name " << literal(name)
      << " ;\n        rdfs:comment " << literal(comment) << "\n    ]";
  return out.str();
}

}  // namespace

// Delegates to the platform's lv2PortSymbol, so the symbols here match those used elsewhere for
// the same names.
std::string portSymbol(const std::string& name) { return lv2PortSymbol(name); }

Files describe(LumoEffectAU& unit) {
  Files files;
  const std::string plugin = uri(lv2uris::kPlugin);
  const std::string ui = uri(lv2uris::kUi);
  const std::string binary = uri(lv2uris::kBinary);
  const std::string uiBinary = uri(lv2uris::kUiBinary);

  // The manifest names the plug-in with its binary and both description files, and names the X11
  // UI with its binary and features. Preset entries are appended inside the loop below.
  std::ostringstream manifest;
  // The presets' file is also the plug-in's: a host that reads only the
  // plug-in's own files still finds the presets' port values and states.
  manifest << kPrefixes << plugin << "\n    a lv2:Plugin ;\n    lv2:binary " << binary
           << " ;\n    rdfs:seeAlso " << uri(lv2uris::kPluginFile) << " , " << uri(lv2uris::kPresetsFile)
           << " .\n\n"
           << ui << "\n    a ui:X11UI ;\n    ui:binary " << uiBinary << " ;\n"
           << "    lv2:requiredFeature ui:idleInterface , ui:parent , "
              "<http://lv2plug.in/ns/ext/instance-access> ;\n"
           << "    lv2:optionalFeature ui:resize ;\n"
           << "    lv2:extensionData ui:idleInterface , ui:resize .\n";

  // controlPorts(unit) is evaluated here, before any preset is loaded, so the defaults are the
  // values the unit held when describe was called.
  std::ostringstream description;
  // Most of the sixteen effects (stutter, cutter, reverse, dub and tempo
  // delay, comb, reverb, flange) are delay lines on the tempo clock: hosts
  // file it with the delays.
  description << kPrefixes << plugin << "\n    a lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
              << "    doap:name \"Tarvo FX AUv3\" ;\n"
              << "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name \"Tarvo FX\"\n    ] ;\n"
              << "    lv2:minorVersion " << kMinorVersion << " ;\n"
              << "    lv2:microVersion " << kMicroVersion << " ;\n"
              << "    rdfs:comment \"A live multi-effect: sixteen effects (crush, pitch, comb, ring "
                 "modulation, reverb, stutter, gate, filter, cutter, reverse, dub delay, tempo delay, "
                 "talkbox, vibro-flange, dirt, compressor) in an order the user chooses, eight scenes "
                 "of amounts A to H, an XY pad that morphs between them, tempo-synchronised to the "
                 "host.\" ;\n"
              << "    lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
              << "    lv2:extensionData state:interface ;\n"
              << "    ui:ui " << ui << " ;\n"
              << controlPorts(unit)
              << audioPort("InputPort", Lv2Effect::kAudioInLeft, "in_left", "In left", "Left input.")
              << audioPort("InputPort", Lv2Effect::kAudioInRight, "in_right", "In right", "Right input.")
              << audioPort("OutputPort", Lv2Effect::kAudioOutLeft, "out_left", "Out left", "Left output.")
              << audioPort("OutputPort", Lv2Effect::kAudioOutRight, "out_right", "Out right", "Right output.")
              << " , [\n        a lv2:InputPort , atom:AtomPort ;\n"
              << "        atom:bufferType atom:Sequence ;\n"
              << "        atom:supports midi:MidiEvent , time:Position ;\n"
              << "        lv2:designation lv2:control ;\n"
              << "        lv2:portProperty lv2:connectionOptional ;\n"
              << "        lv2:index " << Lv2Effect::kEvents << " ;\n"
              << "        lv2:symbol \"events\" ;\n        lv2:name \"Events\" ;\n"
              << "        rdfs:comment \"MIDI and the host's tempo, beat and transport.\"\n    ]"
              << " , [\n        a lv2:OutputPort , atom:AtomPort ;\n"
              << "        atom:bufferType atom:Sequence ;\n"
              << "        atom:supports state:StateChanged ;\n"
              << "        lv2:portProperty lv2:connectionOptional ;\n"
              << "        lv2:index " << Lv2Effect::kNotify << " ;\n"
              << "        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\" ;\n"
              << "        rdfs:comment \"Tells the host when the effect's state changed other than "
                 "through a control port (hold, order, preset name, a preset loaded in the editor), "
                 "so that it knows its session has changed.\"\n    ]"
              // Positions alone, on a port of their own: hosts that fill a
              // MIDI port only from a MIDI stream still give the tempo here.
              << " , [\n        a lv2:InputPort , atom:AtomPort ;\n"
              << "        atom:bufferType atom:Sequence ;\n"
              << "        atom:supports time:Position ;\n"
              << "        lv2:portProperty lv2:connectionOptional ;\n"
              << "        lv2:index " << Lv2Effect::kTime << " ;\n"
              << "        lv2:symbol \"time\" ;\n        lv2:name \"Time\" ;\n"
              << "        rdfs:comment \"The host's tempo, beat and transport, on any track.\"\n    ] .\n\n"
              << uri(lv2uris::kStateDocument) << "\n    a rdf:Property ;\n"
              << "    rdfs:label \"preset document\" ;\n"
              << "    rdfs:comment \"The effect's whole state: its preset document.\" ;\n"
              << "    rdfs:range atom:String .\n";

  // Each preset's entry carries its port values and its state document as a string under the
  // state-document property.
  std::ostringstream presets;
  presets << kPrefixes;
  const auto factory = unit.factoryPresets();
  for (const AudioUnitPreset& preset : factory) {
    // Loading a preset changes the unit, so fullState and portValues both reflect this preset. The
    // unit is left holding the last factory preset.
    unit.setCurrentPreset(preset);
    Dictionary state = unit.fullState();
    const std::vector<std::uint8_t>& bytes = state["data"];
    // The state's "data" bytes are copied into a string and written as a literal, so quotes and
    // newlines in the document are escaped.
    const std::string document(bytes.begin(), bytes.end());
    presets << uri(presetUri(preset.number)) << "\n    a pset:Preset ;\n    lv2:appliesTo "
            << plugin << " ;\n    rdfs:label " << literal(preset.name) << " ;\n"
            << portValues(unit) << " ;\n    state:state [\n        "
            << uri(lv2uris::kStateDocument) << " " << literal(document) << "\n    ] .\n\n";
    // The manifest repeats each preset's URI, target and label and points to the presets file, so
    // a host that reads only the manifest can list the presets.
    manifest << "\n" << uri(presetUri(preset.number)) << "\n    a pset:Preset ;\n"
             << "    lv2:appliesTo " << plugin << " ;\n    rdfs:label " << literal(preset.name)
             << " ;\n    rdfs:seeAlso " << uri(lv2uris::kPresetsFile) << " .\n";
  }

  files.manifest = manifest.str();
  files.plugin = description.str();
  files.presets = presets.str();
  return files;
}

bool writeBundleDescription(const std::string& folder, std::string& error) {
  // A new unit with default options, so the descriptions show the unit's values before any user
  // change.
  LumoEffectAU unit(LumoEffectAU::extensionDescription());
  const Files files = describe(unit);
  std::error_code ec;
  // The error code swallows a failure to create the folder; that failure shows up as the first
  // file that cannot be written.
  fs::create_directories(folder, ec);
  const std::pair<const char*, const std::string*> outputs[] = {
      {"manifest.ttl", &files.manifest},
      {lv2uris::kPluginFile, &files.plugin},
      {lv2uris::kPresetsFile, &files.presets}};
  for (const auto& [name, text] : outputs) {
    const fs::path path = fs::path(folder) / name;
    // Binary mode writes the text byte for byte, and trunc replaces any earlier file of the same
    // name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text;
    // Closing before the check makes a failed flush count as a write failure. The loop stops at
    // the first file that fails, leaving any earlier files written.
    out.close();
    if (!out) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

int describeBundleMain(int argc, char** argv) {
  if (argc != 2) {
    // With argc 0 there is no argv[0], so a fixed program name is printed instead. A wrong
    // argument count exits with 2 and a write failure with 1.
    std::fprintf(stderr, "usage: %s <bundle folder>\n", argc > 0 ? argv[0] : "describe");
    return 2;
  }
  std::string error;
  if (!writeBundleDescription(argv[1], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace lv2description
