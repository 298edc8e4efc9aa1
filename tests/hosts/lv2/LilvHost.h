#pragma once

// A host for the tests that loads the built bundle exactly as LV2 hosts do:
// a lilv world from LV2_PATH (the build's lv2 folder), the plug-in by its URI,
// instantiation with urid:map, ports connected to buffers of its own, an
// atom sequence written with the forge before each run.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lilvhost {

inline constexpr const char* kPluginUri = "urn:tarvofx:auv3";
inline constexpr std::uint32_t kControls = 20, kInL = 20, kInR = 21, kOutL = 22, kOutR = 23,
                               kEvents = 24, kNotify = 25, kTime = 26;

// The host's URI table: the map and unmap features.
class UridTable {
 public:
  UridTable() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) {
      return static_cast<UridTable*>(h)->id(uri);
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID urid) {
      auto* table = static_cast<UridTable*>(h);
      return urid >= 1 && urid <= table->uris_.size() ? table->uris_[urid - 1].c_str() : nullptr;
    };
    features_[0] = LV2_Feature{LV2_URID__map, &map_};
    features_[1] = LV2_Feature{LV2_URID__unmap, &unmap_};
    featureList_ = {&features_[0], &features_[1], nullptr};
  }
  LV2_URID id(const char* uri) {
    for (std::size_t i = 0; i < uris_.size(); ++i)
      if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris_.emplace_back(uri);
    return static_cast<LV2_URID>(uris_.size());
  }
  LV2_URID_Map* map() { return &map_; }
  LV2_URID_Unmap* unmap() { return &unmap_; }
  const LV2_Feature* const* features() const { return featureList_.data(); }

 private:
  std::vector<std::string> uris_;
  LV2_URID_Map map_{};
  LV2_URID_Unmap unmap_{};
  std::array<LV2_Feature, 2> features_{};
  std::array<const LV2_Feature*, 3> featureList_{};
};

// The world and the plug-in, loaded once per test program.
struct World {
  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  UridTable urids;

  static World& get();
  // The node of the bundled preset labelled `name`; null when none is.
  const LilvNode* preset(const std::string& name);
  // Labels of the bundled presets, by URI.
  std::vector<std::pair<std::string, std::string>> presets();

 private:
  LilvNodes* presets_ = nullptr;
};

// What the host sends in the next run's atom sequence.
struct Position {
  std::uint32_t frame = 0;
  float bpm = 120;
  float speed = 1;
  float barBeat = 0;
  std::int64_t bar = 0;
};

// The atom input a host writes positions into: the events port (which also
// takes MIDI) or the time port (positions alone).
enum class PositionPort { Events, Time };

// One instance with its port buffers (stereo audio of up to kMaxFrames).
class Instance {
 public:
  static constexpr std::uint32_t kMaxFrames = 16384;

  explicit Instance(double sampleRate = 48000);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  LilvInstance* get() const { return instance_; }
  explicit operator bool() const { return instance_ != nullptr; }

  std::array<float, kControls> controls{};
  std::vector<float> inL, inR, outL, outR;

  // Connects every port; the notify output only when `notify`.
  void connectAll(bool notify = true);
  void activate() { lilv_instance_activate(instance_); }
  void deactivate() { lilv_instance_deactivate(instance_); }

  // Next run's events (written into the sequence buffer without allocating).
  void clearEvents();
  void addMidi(std::uint32_t frame, const std::uint8_t* bytes, std::uint32_t size);
  void addPosition(const Position& position, PositionPort port = PositionPort::Events);
  // Runs one block of `frames`; the events written since the last run go
  // with it and are then cleared.
  void run(std::uint32_t frames);

  // Renders interleaved stereo `input` in blocks of `block` frames and
  // answers the interleaved output.
  std::vector<float> process(const std::vector<float>& input, std::uint32_t block = 256);

  // The state:StateChanged events the plug-in wrote in the last run's notify
  // sequence; -1 when that sequence is not a well-formed atom sequence.
  int stateChangedEvents() const;

  // State through lilv, as a host saves and restores it.
  LilvState* saveState();
  void restoreState(const LilvState* state);
  // Opens the instance as a host opens a session: `state` (if any) restored before
  // activation, every port connected, then one 64-frame block when
  // `firstBlock` (the block that takes the ports as the state left them).
  void open(const LilvState* state, bool firstBlock = true);

 private:
  LilvInstance* instance_ = nullptr;
  alignas(8) std::array<std::uint8_t, 16384> sequence_{};
  alignas(8) std::array<std::uint8_t, 4096> timeSequence_{};
  alignas(8) std::array<std::uint8_t, 4096> notify_{};
  LV2_Atom_Forge forge_{};
  LV2_Atom_Forge_Frame frame_{};
  struct {
    LV2_URID midiEvent, position, bpm, speed, barBeat, bar, beatsPerBar;
    LV2_URID sequence, chunk, object, stateChanged;
  } u_{};
  bool open_ = false;
  void openSequence();
  // The time port's sequence, written with a forge of its own.
  LV2_Atom_Forge timeForge_{};
  LV2_Atom_Forge_Frame timeFrame_{};
  bool timeOpen_ = false;
  void openTimeSequence();
  void writePosition(LV2_Atom_Forge& forge, const Position& position);
};

}  // namespace lilvhost
