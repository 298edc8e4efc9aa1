#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/TFXPreset.h"
#include "engine/effects/FXChain.h"
#include "framework/core/FloatBuffer.h"
#include "framework/core/Plugin.h"

// The effects plug-in: sixteen effects in the user's order, eight scenes and
// the XY mix, a sixteenth-note clock, volume and output meter, twenty host
// parameters, presets as JSON documents.
//
// Threads: `process` runs on the audio thread and never allocates (up to
// kMaxFrames frames), locks, logs or throws. `serialize`, `deserialize`,
// `snapshot` and `sendPresetToUI` run on the main thread. The main thread
// hands a preset over through `pendingPreset` and `presetPending`; the audio
// thread copies every member but the name, which only the main thread ever
// writes.
//
// Engine to editors (any number of them, on the main thread): the audio
// thread never calls a function object an editor assigns and never writes an
// editor's fields. It publishes instead: after every block in which the
// playing scene changed, the XY mix was remixed or a preset was adopted, it
// stores what now plays into the parameters' atomic values (amounts and
// volume of the playing scene, x, y, and "scene" while a stored scene
// plays), then `playingScene`, then counts `sceneSerial` up (release). A
// preset load on the main thread counts `presetSerial` up. An editor keeps
// the last serials it has seen and, on its own frame, reads the news and the
// parameters (acquire). `presetLoaded` is called on the loading thread (the
// main thread) for the one editor bound to it; every other editor learns of
// the load from `presetSerial`.
//
// While the audio runs the engine writes the live preset on the audio thread
// only, at the start of each block (hand-overs, host writes, the XY mix),
// with atomic release stores and `liveSerial` odd meanwhile; host parameter
// writes from any thread reach it through `hostWrites`. (The editor's own
// single-field writes come from the main thread, the one that saves.) After that start the
// audio thread publishes a copy of what the block plays (two copies, each
// with its own serial, taken in turn), and only then clears the preset and
// order hand-over flags. A main-thread save never waits: it reads the live
// preset with atomic loads and keeps that copy when `liveSerial` stayed even
// and unchanged across it, else it takes the newest whole published copy.
class TarvoFXEngine : public Plugin {
 public:
  // Blocks up to this many frames are processed without allocating.
  static constexpr int kMaxFrames = 8192;
  // Input samples are limited to +-kInputLimit (36 dB over full scale), so
  // that no input a host hands over can overflow the effects to infinity.
  static constexpr float kInputLimit = 64.0f;
  // The parameters that are not effect amounts.
  static constexpr unsigned kParameterX = 16, kParameterY = 17, kParameterScene = 18,
                            kParameterVolume = 19;
  // States of `presetPending`.
  static constexpr int kNoPreset = 0;     // nothing handed over
  static constexpr int kPresetReady = 1;  // pendingPreset waits for the next block
  static constexpr int kAdopting = 2;     // the audio thread is copying it

  TarvoFXEngine();
  ~TarvoFXEngine() override;

  AudioSettings settings;
  FXChain fx;
  // Engine to editor, main thread only: a preset was loaded, or the editor
  // asked for the state. Called after `presetSerial` has counted the load.
  std::function<void(std::array<int, 16> order, std::string name, bool holding, int scene)>
      presetLoaded;
  // Counts every change of the playing scene, XY remix and adopted preset
  // (audio thread, or the main thread while the audio is stopped).
  std::atomic<std::uint32_t> sceneSerial{0};
  // Counts every preset load, accepted or not (main thread).
  std::atomic<std::uint32_t> presetSerial{0};
  // Counts every change of the stored state that is not a host parameter
  // write: a preset load (counted in load), and an editor's change of the
  // order, the hold flag or the preset's name (counted by the editor on the
  // main thread). A plug-in host reads it to tell its host the state changed.
  std::atomic<std::uint32_t> stateSerial{0};
  // The scene that plays, 0..7 or 8 for the XY mix, as last published.
  std::atomic<int> playingScene{0};
  TFXPreset pendingPreset;  // written by the main thread only
  std::atomic<int> presetPending{kNoPreset};
  std::atomic<int> pendingScene{-1};  // 0..7 chosen while the audio runs; -1 = none
  // The editor fills pendingOrder, then sets orderPending (release); it must
  // not write pendingOrder again while orderPending is still set.
  std::atomic<bool> orderPending{false};
  int pendingOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  FloatBuffer workBuffer;  // interleaved stereo, reserved for kMaxFrames
  float gain = 0;          // smoothed output gain; 0 at start, so the sound fades in

  std::string getName() override;
  // Main thread: the document of the state the audio thread has, or will have
  // at its next block when a preset is still being handed over.
  void serialize(std::vector<std::uint8_t>& out) override;
  // Main thread: loads a document, through the hand-over while the audio
  // runs, and reports the result through presetLoaded.
  void deserialize(std::vector<std::uint8_t>& bytes) override;
  // Main thread: deserialize, answering whether the document was accepted
  // (a refused one changes nothing).
  bool load(std::vector<std::uint8_t>& bytes);
  // Main thread: false when the file cannot be read or its document is refused.
  bool loadFromFile(const std::string& path) override;
  // Audio thread: one block of 1 or 2 interleaved channels.
  void process(FloatBuffer& input, FloatBuffer& output, int numChannels) override;
  // Main thread, while the audio is stopped (a host allocating its render
  // resources): touches the engine's and the effects' memory, so that the
  // first blocks cost what later ones cost. Changes no sample.
  void prepareToPlay();
  // A host write: amounts, volume, x and y are limited to 0..1 and "scene" to
  // 0..7; a value that is not a number is ignored. "scene" selects a stored
  // scene, also out of the XY mix; amounts and volume go into the scene that
  // plays from the next block (a scene written just before them included),
  // and are ignored while the XY mix plays. Any thread: while the audio
  // runs, the write reaches the live preset at the start of the next block;
  // else at once.
  void applyHostParameter(unsigned index, float value);
  // Main thread: presetLoaded with the current order, name, hold flag and scene.
  void sendPresetToUI();
  // Main thread: a copy of the state as it stands after the next block's
  // hand-overs of presets and orders. Never waits for the audio thread.
  TFXPreset snapshot() { return currentState(); }
  // Audio thread: takes the main thread's hand-overs now rather than at the
  // start of the next block (a host's parameter writes then land on them).
  void adoptPending() { startBlock(); }
  // The output meter: the level after one frame whose output sample has
  // magnitude a (it rises by 0.9 % of the distance toward a louder sample and
  // falls by 0.03 % toward a quieter one; a sample that is not finite is
  // passed over), and after `frames` frames of x, every `stride`-th sample,
  // which is the same but for float rounding (a few units in the last place).
  static float meterFrame(float level, float a);
  static float followLevel(float level, const float* x, size_t frames, size_t stride);
  // Main thread: selects stored scene 0..7 (leaving the XY mix), through the
  // hand-over while the audio runs, else at once.
  void selectScene(int scene);

 private:
  // Main thread: a copy of the state as it stands after the next block's
  // hand-overs (pending preset and order included).
  TFXPreset currentState();
  // Main thread: takes back a preset that the audio thread has not begun to
  // adopt (true; it stays in pendingPreset for the caller to use or drop), or
  // waits out an adoption in progress, which takes microseconds. Afterwards
  // the main thread alone owns pendingPreset.
  bool reclaimPendingPreset();
  void report(const TFXPreset& state);

  // Any thread but the audio thread: what plays, as one block left it.
  void copyLive(TFXPreset& into);
  // Audio thread: the hand-overs and host writes, each block's start.
  void startBlock();
  // Audio thread: copies the live preset into the older published copy.
  void publishLive();
  // Audio thread: applies the host writes posted since the last block.
  void takeHostWrites();
  // Any thread: a host write for the audio thread (see hostWrites).
  void postHostWrite(unsigned index, float value, int scene, bool toMix);
  // Stores what plays into the parameters, then playingScene, then counts
  // sceneSerial (see the class comment).
  void publishPlaying();

  // Returns true when the playing scene or the mix changed. Leaves the
  // preset and order flags to clear (`adopted`) for after the publication.
  struct Adopted {
    bool preset = false;
    bool order = false;
  };
  bool adoptHandOvers(Adopted& adopted);
  // When the position moved (or an adopted preset is in the XY mix): switch
  // to scene 8 and mix it from scenes 0..7.
  // Returns true when it mixed.
  bool mixXYScene();
  // The effects over the block's `frames` frames of workBuffer, in the
  // preset's order, with every clock step that falls in the block ticked on
  // its own frame: the block is processed in pieces that start at the steps.
  void tickEffects(size_t frames);
  // The chain over frames [begin, end) of workBuffer.
  void runChain(size_t begin, size_t end, size_t frames);
  float gainStep();
  // The gain ramp's per-frame step for scene volume v.
  static float rampStep(float v);

  double clockTempo = 120;  // last valid host tempo, for the tick schedule
  // The clock's memory between blocks: the position at the start of the last
  // block (in sixteenths), the last step ticked (counted from the song's
  // start; NaN: none) and the transport flag. No step is ticked twice: a
  // stopped host standing on a step ticks it once, not in every block, and
  // reaches no step ahead of it; steps are ticked again after a jump back or
  // when the transport starts.
  double clockStart = std::numeric_limits<double>::quiet_NaN();
  double clockLastStep = std::numeric_limits<double>::quiet_NaN();
  bool clockWasPlaying = false;
  // A piece of the work buffer between two steps (reserved for kMaxFrames).
  FloatBuffer pieceBuffer;
  // The volume the ramp step was last computed for (NaN: none yet), and that step.
  float stepVolume = std::numeric_limits<float>::quiet_NaN();
  float stepForVolume = 0.0f;

  // Host writes on their way to the audio thread, one per parameter: the
  // value's bits, the scene an amount or volume goes into (bits 32..35), and
  // kWriteWaiting, and for "x" and "y" kWriteToMix (switch to the XY mix; a
  // later "scene" takes it back). `hostWritesWaiting` is set after a slot.
  static constexpr std::uint64_t kWriteWaiting = 1ull << 63, kWriteToMix = 1ull << 62;
  std::atomic<std::uint64_t> hostWrites[20] = {};
  std::atomic<bool> hostWritesWaiting{false};

  // Odd while the audio thread writes the live preset.
  std::atomic<std::uint32_t> liveSerial{0};
  // What the last block played: two copies, written in turn; each serial is
  // odd while its copy is written. `publishedNewest` names the newer one
  // (-1 before the first block).
  struct Published {
    std::atomic<std::uint32_t> serial{0};
    TFXPreset state{""};
  };
  Published published[2];
  std::atomic<int> publishedNewest{-1};
};
