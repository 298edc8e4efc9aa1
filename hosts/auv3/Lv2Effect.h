#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lv2/atom/forge.h>

#include "platform/audiounit/AudioUnitTypes.h"

class LumoEffectAU;
class TarvoFXEngine;

// The door LV2 hosts come in by: one LumoEffectAU behind the plug-in's ports.
// The events port's MIDI becomes render events with their frame offsets; the
// time:Position objects of the events and time ports, taken in frame order,
// drive the unit's musical-context and transport-state blocks; the audio
// ports are pulled into and filled from the unit's render block. The state is
// the unit's preset document.
//
// Control ports: the host owns them, and a port takes effect when the host
// changes it. run() keeps the last value it saw of each port; a port whose
// value differs becomes a host parameter write at the start of the block, in
// this order: x, y, "scene", then the amounts and volume, so that amounts
// written with a scene go into that scene. An amount or volume equal to what
// the unit already plays is no change. The editor writes the playing scene's
// values back to the host's ports for the host to show (expectEcho): when
// such a value comes back through its port it is no change either, so it
// never lands in a scene the host selected meanwhile. A state restore is never a change: the first block after it
// takes a port only when its value differs both from what the plug-in saw
// before and from what the state says the host's ports held when it was
// saved; a host write between the restore and that block is a change. A
// state that does not say (a preset, a state saved before the plug-in kept
// the record) may come with ports that show another scene than the one it
// plays: then only a "scene" that differs from the restored scene is a
// change, and the other ports are taken as they stand.
//
// Ports: 0..19 one control input per parameter address, in tree order;
// 20, 21 audio in left and right; 22, 23 audio out left and right; 24 the
// atom sequence input ("events", MIDI and positions); 25 the atom sequence
// output ("notify"); 26 an atom sequence input for positions alone ("time"),
// which hosts that fill a MIDI port only from a MIDI stream (an audio track)
// still give the tempo and transport.
//
// The notify port tells the host when the stored state changed other than
// through a control port (an editor's hold, order or name, a preset loaded
// through the unit): the engine counts such changes (stateSerial), and the
// first run() that sees the count move writes one state:StateChanged event.
// A restore is not a change: it takes the count as seen.
//
// Threads: construction, activate, deactivate, the state and the UI's calls
// on the host's main thread; connectPort and run on its audio thread. run()
// never allocates, locks, logs or throws.
class Lv2Effect {
 public:
  static constexpr std::uint32_t kParameterPorts = 20;
  static constexpr std::uint32_t kAudioInLeft = 20;
  static constexpr std::uint32_t kAudioInRight = 21;
  static constexpr std::uint32_t kAudioOutLeft = 22;
  static constexpr std::uint32_t kAudioOutRight = 23;
  static constexpr std::uint32_t kEvents = 24;
  static constexpr std::uint32_t kNotify = 25;
  static constexpr std::uint32_t kTime = 26;
  static constexpr std::uint32_t kPortCount = 27;
  // The longest piece rendered in one call of the unit; longer host blocks
  // are rendered in pieces.
  static constexpr std::uint32_t kMaxFrames = 8192;
  // MIDI events per piece; more in one block are dropped.
  static constexpr std::size_t kMaxMidiEvents = 512;

  // The host's numbers for the URIs run() and the state read (urid:map);
  // all 0 when the host maps no URIs.
  struct Urids {
    std::uint32_t atomBlank = 0, atomObject = 0, atomSequence = 0;
    std::uint32_t atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
    std::uint32_t atomString = 0;
    std::uint32_t midiEvent = 0;
    std::uint32_t timePosition = 0, timeBar = 0, timeBarBeat = 0, timeBeat = 0;
    std::uint32_t timeBeatsPerBar = 0, timeBeatsPerMinute = 0, timeSpeed = 0;
    std::uint32_t stateDocument = 0, statePorts = 0;
    std::uint32_t stateChanged = 0;

    // Every URI above through the host's map (`id` returns 0 for none).
    static Urids mapAll(const std::function<std::uint32_t(const char* uri)>& id);
  };

  // Main thread. Makes the unit and sets its busses to stereo at
  // `sampleRate`; throws std::invalid_argument for a rate the unit refuses.
  Lv2Effect(double sampleRate, const Urids& urids);
  ~Lv2Effect();
  Lv2Effect(const Lv2Effect&) = delete;
  Lv2Effect& operator=(const Lv2Effect&) = delete;

  // The running unit, as the editor holds it.
  std::shared_ptr<LumoEffectAU> audioUnit() const { return unit_; }
  const Urids& urids() const { return urids_; }

  // Audio thread (or main thread before activation). Unknown ports are ignored.
  void connectPort(std::uint32_t port, void* data);
  // Main thread: allocates the unit's render resources and starts the
  // binding's own count of time anew, as a new instance's; false when
  // refused or short of memory (run() then plays silence).
  bool activate();
  void deactivate();
  // Audio thread. Before activation, or without an output, the connected
  // outputs get silence.
  void run(std::uint32_t frames);
  // Audio thread: `frames` zeros on each connected output (after a run()
  // that failed).
  void silenceOutputs(std::uint32_t frames) noexcept;

  // Main thread (run() may be under way): the unit's whole state as its
  // preset document.
  std::vector<std::uint8_t> stateDocument();
  // Main thread (an editor): `value` is being written to control port `port`
  // so the host shows what plays; when it arrives it is not applied.
  void expectEcho(std::uint32_t port, float value);
  // Main thread: the control-port values the plug-in saw last, as text (20
  // numbers), saved with the state; empty when it does not know them (a
  // restore without a record that no block has followed yet).
  std::string portRecord() const;
  // Main thread, never during run(): loads a preset document into the unit.
  // `ports` is the record saved with the state (empty when there is none).
  void restoreDocument(const std::uint8_t* bytes, std::size_t size, const std::string& ports = {});
  // Parses a port record; false (and `values` untouched) unless it holds
  // exactly kParameterPorts finite numbers.
  static bool parsePortRecord(const std::string& text, float* values);

 private:
  void renderPiece(std::uint32_t offset, std::uint32_t frames, bool withParameters);
  void silence(std::uint32_t frames);
  void collectParameterEvents();
  void readPosition(const void* object);
  // Audio thread: the block's events from the events and time ports, in
  // frame order (the events port's first at equal frames): MIDI collected,
  // the block rendered up to each position, which then holds.
  void readEvents(std::uint32_t frames, std::uint32_t& start, bool& first);
  void advanceClock(std::uint32_t frames);
  // Audio thread: the notify port's sequence for this block, with one
  // StateChanged event when the state changed since the last block told
  // (only when `tell`; else the news waits for a later block).
  void writeNotifications(bool tell);

  std::shared_ptr<LumoEffectAU> unit_;
  Urids urids_;
  double sampleRate_ = 48000;
  RenderBlock render_;
  PullInputBlock pull_;
  bool active_ = false;

  // The host's control ports; an unconnected one points at its seen_ value.
  const float* controls_[kParameterPorts] = {};
  const float* in_[2] = {};
  float* out_[2] = {};
  const void* events_ = nullptr;
  const void* time_ = nullptr;
  void* notify_ = nullptr;
  // Writes the notify port's sequence; its URIDs are the host's, from Urids.
  LV2_Atom_Forge forge_{};
  // The engine's stateSerial as last told to the host (or taken by a restore).
  std::atomic<std::uint32_t> seenStateSerial_{0};

  // Audio thread: the value each control port had when run() last saw it.
  float seen_[kParameterPorts] = {};
  // The same values for the main thread's state saves.
  std::atomic<float> published_[kParameterPorts];
  // Written by a restore (never during run), read by the first run after it:
  // the port values that are no change in that run.
  float restoredPorts_[kParameterPorts] = {};
  bool restoredRecord_ = false;  // restoredPorts_ came from the state's record
  std::atomic<bool> restored_{false};
  TarvoFXEngine* engine_ = nullptr;  // the unit's plug-in
  // Per port, a value an editor wrote back for display (NaN: none).
  std::atomic<float> echo_[kParameterPorts];

  // The host's transport: tempo, position in beats and speed (0 stopped).
  // Until the host sends a position, a steady 120 beats a minute plays.
  double bpm_ = 120;
  double beat_ = 0;
  double speed_ = 1;
  double sampleTime_ = 0;
  // The host has sent a position: from then on the transport is its own.
  bool hostTime_ = false;

  // Render-thread scratch, sized at construction.
  std::vector<RenderEvent> renderEvents_;
  std::size_t parameterEventCount_ = 0;
  std::size_t midiEventCount_ = 0;
  std::size_t midiFirst_ = 0;  // the first MIDI event not yet rendered
  std::vector<float> silentInput_;
  std::vector<float> scratchOutput_[2];
  std::uint32_t pieceOffset_ = 0;
};
