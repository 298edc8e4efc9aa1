#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiounit/AudioUnitTypes.h"
#include "tools/tarvofx-host/WavFile.h"

class AudioUnitBase;

// Stands in for a host app: drives one audio unit offline, block by block,
// with a steady tempo and transport, and parameter and MIDI events at chosen
// frames. The unit's input and output busses get the sound's channel count;
// the unit pulls its input from the host and renders into host memory.
// Collects the unit's MIDI output and the parameter changes it reports.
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
  OfflineHost(const OfflineHost&) = delete;
  OfflineHost& operator=(const OfflineHost&) = delete;

  AudioUnitBase& unit() { return *unit_; }

  double tempo = 120;    // beats per minute given to the unit
  bool playing = true;   // transport moving
  std::uint32_t blockFrames = 512;
  // Frames of silence start() renders (and drops) before the sound's first
  // frame, so the unit's start-up fades are over when the sound begins. The
  // preroll is off the music's timeline: the transport is stopped and the
  // unit is given no beat position (not a number), so its tempo effects
  // meet their first step on the sound's first frame, as with no preroll.
  // Parameter changes at frame 0 are made before it: they are the settings
  // the sound starts with.
  std::uint64_t prerollFrames = 0;

  // Events, added before start().
  void addParameterChange(const ParameterChange& change) { parameters_.push_back(change); }
  void addMidi(const Midi& midi) { midi_.push_back(midi); }

  // Sets every bus to `channels` channels at `sampleRate`, allocates the
  // unit's render resources and renders the preroll. False with `error` set
  // (the unit's reason) when the unit refuses the format or memory runs out.
  bool start(double sampleRate, std::uint32_t channels, std::string& error);
  // Renders the next `frames` frames, one buffer per channel in (null: silence)
  // and out, in calls of at most blockFrames. False with `error` set when a
  // render call fails. Allocates nothing but the MIDI the unit sends.
  bool process(const float* const* input, float* const* output, std::size_t frames,
               std::string& error);
  void stop();

  // The whole sound in memory followed by `tailFrames` of silence; the
  // result has the input's rate and channel count.
  bool render(const WavAudio& input, std::size_t tailFrames, WavAudio& output, std::string& error);

  const std::vector<SentMidi>& midiReceived() const { return midiOut_; }
  // Parameter changes the unit reported to the host (its editor's edits).
  const std::vector<std::pair<std::uint64_t, float>>& reportedParameters() const {
    return *reported_;
  }

 private:
  std::int32_t pull(std::uint32_t frames, AudioBufferList* list);
  bool renderBlocks(const float* const* input, float* const* output, std::size_t frames,
                    std::string& error);

  std::shared_ptr<AudioUnitBase> unit_;
  std::vector<ParameterChange> parameters_;
  std::vector<Midi> midi_;
  std::vector<SentMidi> midiOut_;
  // Shared with the tree's observer, which may outlive this host.
  std::shared_ptr<std::vector<std::pair<std::uint64_t, float>>> reported_ =
      std::make_shared<std::vector<std::pair<std::uint64_t, float>>>();

  // Set by start().
  RenderBlock render_;
  PullInputBlock pullBlock_;
  std::vector<RenderEvent> events_;  // every event, in time order
  std::size_t nextEvent_ = 0;
  std::uint32_t channels_ = 0;
  std::vector<float> silence_;
  const float* const* pullFrom_ = nullptr;  // this call's input, at pullOffset_
  std::size_t pullOffset_ = 0;
  std::int64_t samplePosition_ = 0;  // the sound's frame, for the transport
  std::int64_t renderTime_ = 0;      // time stamps and events: preroll included
  bool prerolling_ = false;
  double sampleRate_ = 48000;
};
