#include "tools/tarvofx-host/HostCommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/audiounit/AudioUnitBase.h"
#include "platform/audiounit/StateArchive.h"
#include "platform/audiounit/UserPresetStore.h"
#include "tools/tarvofx-host/DistinctFiles.h"
#include "tools/tarvofx-host/EventSpecs.h"
#include "tools/tarvofx-host/HostOptions.h"
#include "tools/tarvofx-host/HostUserPresets.h"
#include "tools/tarvofx-host/NumberText.h"
#include "tools/tarvofx-host/OfflineHost.h"
#include "tools/tarvofx-host/PluginLibrary.h"
#include "tools/tarvofx-host/ProgressLine.h"
#include "tools/tarvofx-host/ReplacementFile.h"
#include "tools/tarvofx-host/SignalCleanup.h"
#include "tools/tarvofx-host/StateChoice.h"
#include "tools/tarvofx-host/WavReader.h"
#include "tools/tarvofx-host/WavWriter.h"

namespace {

constexpr std::size_t kChunkFrames = 65536;  // frames per file read and write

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

// Reads, renders and writes the file in large blocks.
std::optional<HostFailure> renderFile(WavReader& reader, std::uint64_t tailFrames, OfflineHost& host,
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
    if (!reader.read(inputs.data(), chunk, got, error)) return HostFailure::failed(error);
    // The input's last chunk may end mid-block: silence fills it up.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
    for (std::uint32_t c = 0; c < channels && got > 0; ++c)
      std::fill(inputs[c] + got, inputs[c] + wanted, 0.0f);
    const bool tail = got == 0;
    got = wanted;
    if (!host.process(tail ? nullptr : inputs.data(), outputs.data(), got, error))
      return HostFailure::failed(error);
    if (!writer.write(outputs.data(), got, error)) return HostFailure::failed(error);
    done += got;
    progress.update(done);
  }
  return std::nullopt;
}

// Tests meet the program at a chosen step: with a descriptor named in the
// variable it writes one byte to it and waits for one back.
// TARVOFX_HOST_COMMIT_PAUSE_FD: between the output's rename and the state's;
// TARVOFX_HOST_SAVE_PAUSE_FD: once the user preset is on disk beside its place.
void pauseForTest(const char* variable) {
  const char* named = std::getenv(variable);
  int fd = -1;
  if (named == nullptr || !parseNumber(std::string(named), fd) || fd < 0) return;
  char byte = 'c';
  if (::write(fd, &byte, 1) != 1) return;
  while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

int run(const HostOptions& o, std::ostream& out, std::ostream& err, const HostTerminal& terminal) {
  auto fail = [&](const HostFailure& f) {
    err << "tarvofx-host: " << printable(f.message) << "\n";
    return f.code;
  };
  std::string error;
  WavReader reader;
  setActivity("reading the input");
  if (!o.in.empty()) {
    if (!reader.open(o.in, error)) return fail(HostFailure::failed(error));
    if (reader.frames() == 0)
      return fail(HostFailure::failed(o.in + ": no audio frames (the data chunk is empty)"));
  }
  std::vector<std::uint8_t> stateBytes;
  setActivity("reading the saved state");
  if (!o.loadState.empty())
    if (auto failure = StateChoice::readFile(o.loadState, stateBytes)) return fail(*failure);
  // Everything the command names is checked before the plug-in loads and
  // any file is written: the files it reads, those it writes (their
  // temporaries made now), the user preset's place.
  setActivity("checking the files to write");
  if (auto failure = DistinctFiles::check(o, "")) return fail(*failure);
  if (!o.out.empty() && !ReplacementFile::checkWritable(o.out, error)) return fail(HostFailure::failed(error));
  if (!o.saveState.empty() && !ReplacementFile::checkWritable(o.saveState, error))
    return fail(HostFailure::failed(error));
  setActivity("finding the plug-in");
  const std::string libraryFile = PluginLibrary::find(o.plugin, error);
  if (libraryFile.empty()) return fail(HostFailure::failed(error));
  HostUserPresets userPresets(libraryFile);
  if (!o.saveUserPreset.empty()) {
    if (auto failure = DistinctFiles::check(o, userPresets.fileFor(o.saveUserPreset))) return fail(*failure);
    if (auto failure = userPresets.checkSave(o.saveUserPreset)) return fail(*failure);
  }
  setActivity("opening the files to write");
  std::uint64_t tailFrames = 0;
  WavWriter writer;
  ReplacementFile stateFile;
  if (!o.in.empty()) {
    const WavFormat& format = reader.format();
    tailFrames = static_cast<std::uint64_t>(std::llround(o.tail * format.sampleRate));
    WavFormat outputFormat = format;
    if (o.format) outputFormat.encoding = *o.format;
    if (!writer.open(o.out, outputFormat, error, reader.frames() + tailFrames)) return fail(HostFailure::failed(error));
  }
  if (!o.saveState.empty() && !stateFile.open(o.saveState, error)) return fail(HostFailure::failed(error));

  setActivity("loading the plug-in");
  const auto library = PluginLibrary::open(o.plugin, error);
  if (!library) return fail(HostFailure::failed(error));
  if (o.in.empty() && !o.listPresets && !o.listParameters && o.saveState.empty() &&
      o.saveUserPreset.empty()) {
    fail(HostFailure::usage("nothing to do: give --in and --out, --list-presets, --list-parameters, "
               "--save-state or --save-user-preset"));
    err << kHostUsage;
    return 2;
  }
  auto unit = library->createAudioUnit(nullptr, error);
  if (!unit) return fail(HostFailure::failed(error));
  setActivity("setting the plug-in's state");
  const bool usesState = !o.in.empty() || !o.saveState.empty() || !o.saveUserPreset.empty();
  if (usesState || !o.preset.empty() || !o.userPreset.empty() || !o.loadState.empty())
    if (auto failure = StateChoice::load(o, stateBytes, userPresets.store(), *library, *unit)) return fail(*failure);

  setActivity("preparing the render");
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
      if (auto failure = EventSpecs::parameter(spec, *unit, total, change)) return fail(*failure);
      host->addParameterChange(change);
    }
    for (const auto& spec : o.midi) {
      OfflineHost::Midi midi;
      if (auto failure = EventSpecs::midi(spec, total, midi)) return fail(*failure);
      host->addMidi(midi);
    }
  }
  // A listing is made as the unit stands before the render, and goes out
  // once nothing can refuse the command any more.
  setActivity("listing");
  std::ostringstream listing;
  if (o.listParameters) listParameters(*unit, listing);
  if (o.listPresets) {
    if (auto failure = StateChoice::checkFactoryPresets(*unit, *library)) return fail(*failure);
    listPresets(*unit, userPresets.store(), listing);
  }
  setActivity("rendering");
  const WavFormat& format = reader.format();
  if (host && !host->start(format.sampleRate, format.channels, error)) return fail(HostFailure::failed(error));
  if (host && !reader.warning().empty())
    err << "tarvofx-host: warning: " << printable(o.in + ": " + reader.warning()) << "\n";
  out << listing.view();
  if (host) {
    ProgressLine progress(err, terminal, reader.frames() + tailFrames, format.sampleRate);
    const auto failure = renderFile(reader, tailFrames, *host, writer, progress);
    progress.finish();
    if (failure) return fail(*failure);
    host->stop();
  }
  // Every file is complete and on disk before the first replaces its
  // earlier version.
  setActivity("saving the state");
  if (stateFile.isOpen()) {
    const std::vector<std::uint8_t> bytes = StateArchive::encode(unit->fullState());
    if (!stateFile.write(bytes.data(), bytes.size(), error) || !stateFile.finish(error))
      return fail(HostFailure::failed(error));
  }
  setActivity("saving the user preset");
  if (!o.saveUserPreset.empty())
    if (auto failure = userPresets.prepareSave(o.saveUserPreset, unit->fullState())) return fail(*failure);
  if (userPresets.isPrepared()) pauseForTest("TARVOFX_HOST_SAVE_PAUSE_FD");
  setActivity("finishing the output");
  if (host && !writer.finish(error)) return fail(HostFailure::failed(error));
  // What is said once the files are replaced is made first: nothing after
  // the replacement needs memory, so none can fail for want of it.
  setActivity("preparing the report");
  std::string report, warning;
  if (host) {
    report = printable("rendered " + std::to_string(writer.framesWritten()) + " frames to " + o.out) + "\n";
    for (const auto& m : host->midiReceived()) {
      report += "midi out " + std::to_string(m.sampleTime) + " cable " + std::to_string(int(m.cable)) + ":";
      for (const auto b : m.bytes) {
        report += ' ';
        report += std::to_string(int(b));
      }
      report += "\n";
    }
    if (writer.samplesClipped() > 0)
      warning = "tarvofx-host: warning: " +
                printable(std::to_string(writer.samplesClipped()) + " samples clipped in " + o.out) +
                " (beyond full scale; --format float keeps them)\n";
  }
  setActivity("replacing the files");
  {
    // The files are replaced together: a signal from here on waits until
    // all are (and then ends the program as it would have). The user preset
    // goes first, so if it cannot be replaced the output and the state stay
    // as they were.
    SignalCleanup::Hold hold;
    if (userPresets.isPrepared())
      if (auto failure = userPresets.commitSave()) return fail(*failure);
    if (host && !writer.commit(error)) return fail(HostFailure::failed(error));
    pauseForTest("TARVOFX_HOST_COMMIT_PAUSE_FD");
    if (stateFile.isOpen() && !stateFile.commit(error)) return fail(HostFailure::failed(error));
  }
  setActivity("reporting");
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  err.write(warning.data(), static_cast<std::streamsize>(warning.size()));
  return 0;
}

}  // namespace

int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const HostTerminal& terminal) {
  HostOptions options;
  if (auto failure = HostOptions::parse(args, options)) {
    err << "tarvofx-host: " << printable(failure->message) << "\n";
    return failure->code;
  }
  if (options.help) {
    out << kHostUsage;
    return 0;
  }
  return run(options, out, err, terminal);
}
