#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiounit/AudioUnitTypes.h"
#include "tools/tarvofx-host/WavFile.h"

class AudioUnitBase;

// Stands in for a host app: drives one audio unit offline, block by block,
// pulling its input from memory, with a steady tempo and transport, and
// parameter and MIDI events at chosen frames. Collects the unit's MIDI output
// and the parameter changes it reports.
class OfflineHost {
 public:
  struct ParameterChange {
    std::int64_t frame = 0;
    std::uint64_t address = 0;
    float value = 0;
  };
  struct Midi {
    std::int64_t frame = 0;
    std::vector<std::uint8_t> bytes;  // 1 to 3 bytes
  };
  struct SentMidi {
    std::int64_t sampleTime = 0;
    std::uint8_t cable = 0;
    std::vector<std::uint8_t> bytes;
  };

  explicit OfflineHost(std::shared_ptr<AudioUnitBase> unit);
  ~OfflineHost();

  AudioUnitBase& unit() { return *unit_; }

  double tempo = 120;    // beats per minute given to the unit
  bool playing = true;   // transport moving
  std::uint32_t blockFrames = 512;

  void addParameterChange(const ParameterChange& change) { parameters_.push_back(change); }
  void addMidi(const Midi& midi) { midi_.push_back(midi); }

  // Renders the input (any channel count; it is mixed or copied to stereo)
  // followed by `tailFrames` of silence, and answers the stereo result at the
  // input's rate. False with `error` set when the unit refuses the format or
  // a render call fails.
  bool render(const WavAudio& input, std::size_t tailFrames, WavAudio& output, std::string& error);

  const std::vector<SentMidi>& midiReceived() const { return midiOut_; }
  // Parameter changes the unit reported to the host (its editor's edits).
  const std::vector<std::pair<std::uint64_t, float>>& reportedParameters() const {
    return *reported_;
  }

 private:
  bool prepare(double sampleRate, std::string& error);

  std::shared_ptr<AudioUnitBase> unit_;
  std::vector<ParameterChange> parameters_;
  std::vector<Midi> midi_;
  std::vector<SentMidi> midiOut_;
  // Shared with the tree's observer, which may outlive this host.
  std::shared_ptr<std::vector<std::pair<std::uint64_t, float>>> reported_ =
      std::make_shared<std::vector<std::pair<std::uint64_t, float>>>();
  double samplePosition_ = 0;
  double sampleRate_ = 48000;
};
