/*
 * Holds the usage text and parses the arguments into HostOptions in one pass, then checks the
 * options against each other. Each option sets a flag, takes the next argument through `value`, or
 * reads a ranged number through `number`. The first unknown option or bad value returns a status-2
 * failure. The rules across options (plugin required, --in with --out, event options needing
 * input, one state source) run after every argument is read, and are skipped when help is asked
 * for.
 */
#include "tools/tarvofx-host/HostOptions.h"

#include "platform/audiounit/UserPresetStore.h"
#include "tools/tarvofx-host/NumberText.h"

#include <type_traits>

const char* const kHostUsage =
    "usage: tarvofx-host --plugin FOLDER|FILE.so [options]\n"
    "Loads the Tarvo FX plug-in and renders a WAV file through it.\n"
    "  --plugin PATH            the plug-in folder (or its .so file)\n"
    "  --in FILE.wav            input: 16-bit or 24-bit integer or 32-bit float, mono or stereo\n"
    "  --out FILE.wav           output (replaced only when complete); needs --in;\n"
    "                           /dev/stdout (/dev/stderr, /dev/fd/N) writes into that stream\n"
    "  --format pcm16|pcm24|float  output samples (default: as the input)\n"
    "  --float                  same as --format float\n"
    "  --tail SECONDS           render this much silence after the input (0 to 600)\n"
    "  --preroll SECONDS        silence rendered and dropped before the input, so the\n"
    "                           plug-in's start-up fades are over (0 to 10, default 0.2);\n"
    "                           it is off the music's timeline: the tempo effects' first\n"
    "                           step falls on the input's first frame\n"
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
    "  --save-state FILE        save the state after rendering (into a stream as --out)\n"
    "  --save-user-preset NAME  save the state as a user preset after rendering\n"
    "  --list-presets           list the factory and user presets\n"
    "  --list-parameters        list the parameters with their addresses and ranges\n"
    "  --verbose                let the plug-in's own log through (stdout, stderr, but\n"
    "                           never into a stream an output takes)\n"
    "  --help                   this text\n"
    "User presets are the plug-in's own, \"User Presets/NAME.aupreset\" in its documents\n"
    "folder; the presets of its editor's browser are others (see the README).\n"
    "Exit status: 0 done, 1 a file or the plug-in failed, 2 a bad command line.\n";

std::optional<HostFailure> HostOptions::parse(const std::vector<std::string>& args, HostOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument by advancing i, so the loop never reads it as an option; at the
    // end of the list it fails and `into` keeps its value.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    std::string mistake;  // what is wrong with a number's value
    // A number in a range (`range` as the message gives it).
    auto number = [&](auto& into, auto lowest, auto highest, bool open, const char* range) {
      if (!value(v)) return false;
      using T = std::remove_reference_t<decltype(into)>;
      T read {};
      const NumberText result = readNumber(v, read);
      // Kept in `mistake` so the loop reports the number's own message instead of the generic "bad
      // or missing value".
      mistake = numberMistake<T>(v, result);
      if (!mistake.empty()) return false;
      // With `open` the bounds themselves fail: --tempo 0 and --tempo 1000 are refused, 0.5
      // passes. Any result other than ok that numberMistake let through counts as out of range.
      if (result != NumberText::ok || read < lowest || read > highest || (open && (read == lowest || read == highest))) {
        mistake = v + " is out of range (" + range + ")";
        return false;
      }
      into = read;
      return true;
    };
    bool ok = true;
    // A repeated option's later value replaces the earlier one; only --param and --midi collect
    // every value.
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--verbose") o.verbose = true;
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
      // An unknown format is refused even when a value was given; v then quotes it in the message.
      ok = value(v);
      if (v == "pcm16") o.format = WavFormat::Encoding::pcm16;
      else if (v == "pcm24") o.format = WavFormat::Encoding::pcm24;
      else if (v == "float") o.format = WavFormat::Encoding::float32;
      else ok = false;
    }
    else if (a == "--stopped") o.stopped = true;
    else if (a == "--list-presets") o.listPresets = true;
    else if (a == "--list-parameters") o.listParameters = true;
    else if (a == "--tail") ok = number(o.tail, 0.0, 600.0, false, "0 to 600");
    else if (a == "--preroll") ok = number(o.preroll, 0.0, 10.0, false, "0 to 10");
    else if (a == "--tempo") ok = number(o.tempo, 0.0, 1000.0, true, "more than 0, less than 1000");
    else if (a == "--block") ok = number(o.block, 1u, 4096u, false, "1 to 4096");
    else if (a == "--param") ok = value(v) && (o.params.push_back(v), true);
    else if (a == "--midi") ok = value(v) && (o.midi.push_back(v), true);
    else return HostFailure::usage("unknown option " + a + " (see --help)");
    // e.g. "--block: 5000 is out of range (1 to 4096)".
    if (!mistake.empty()) return HostFailure::usage(a + ": " + mistake);
    // A name given but refused by isValidName gets its rules spelled out; a missing value falls
    // through to the generic message.
    if (!ok && a == "--save-user-preset" && !o.saveUserPreset.empty())
      return HostFailure::usage("bad or missing value for --save-user-preset: \"" + o.saveUserPreset +
                   "\" (a name is not empty, \".\" or \"..\", and holds no slash, backslash or "
                   "control character)");
    // v is fresh for each argument, so only options read through v (--format, the numbers,
    // --param, --midi) quote their value here.
    if (!ok) return HostFailure::usage("bad or missing value for " + a + (v.empty() ? "" : ": " + v));
  }
  // With --help nothing else is required, so --help works without --plugin.
  if (o.help) return std::nullopt;
  if (o.plugin.empty()) return HostFailure::usage("--plugin is required (see --help)");
  if (o.in.empty() != o.out.empty()) return HostFailure::usage("--in and --out go together");
  // The test is tail > 0, so "--tail 0" alone passes without input.
  if (o.in.empty() && (!o.params.empty() || !o.midi.empty() || o.tail > 0 || o.format))
    return HostFailure::usage("--param, --midi, --tail and --format need --in and --out");
  int sources = 0;
  // Counts the state sources given: --preset 1 with --load-state s counts 2 and fails.
  for (const std::string* s : {&o.preset, &o.userPreset, &o.loadState}) sources += !s->empty();
  if (sources > 1) return HostFailure::usage("--preset, --user-preset and --load-state each choose the state: give one");
  return std::nullopt;
}

