#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/EngineClock.h"
#include "engine/EngineCrossings.h"
#include "engine/InputLimiter.h"
#include "engine/OutputMeter.h"
#include "engine/TFXPreset.h"
#include "engine/effects/FXChain.h"
#include "framework/core/FloatBuffer.h"
#include "framework/core/Plugin.h"

// The effects plug-in: sixteen effects in the user's order, eight scenes and
// the XY mix, a sixteenth-note clock, volume and output meter, twenty host
// parameters, presets as JSON documents. It keeps the order of a block's
// work; the thread crossings (EngineCrossings, a member that says who writes
// what, reached from outside only through the operations below),
// the clock (EngineClock), the input limiter and the meter are helpers of
// their own.
//
// Threads: `process` runs on the audio thread and never allocates (up to
// kMaxFrames frames), locks, logs or throws. `serialize`, `deserialize`,
// `snapshot` and `sendPresetToUI` run on the main thread; the preset's name
// is only ever written there.
//
// Engine to editors (any number of them, on the main thread): the audio
// thread never calls a function object an editor assigns and never writes an
// editor's fields. It publishes instead: after every block in which the
// playing scene changed, the XY mix was remixed or a preset was adopted, it
// stores what now plays into the parameters' atomic values (amounts and
// volume of the playing scene, x, y, and "scene" while a stored scene
// plays), then `playingScene`, then counts `sceneSerial` up (release).
// `presetLoaded` is called on the loading thread (the main thread) for the
// one editor bound to it; every other editor learns of the load from
// `presetSerial`.
class TarvoFXEngine : public Plugin {
 public:
  // The parameters that are not effect amounts (0..15 are).
  static constexpr unsigned kParameterX = EngineCrossings::kParameterX;
  static constexpr unsigned kParameterY = EngineCrossings::kParameterY;
  static constexpr unsigned kParameterScene = EngineCrossings::kParameterScene;
  static constexpr unsigned kParameterVolume = EngineCrossings::kParameterVolume;
  // Blocks up to this many frames are processed without allocating.
  static constexpr int kMaxFrames = 8192;

  TarvoFXEngine();
  ~TarvoFXEngine() override;

  AudioSettings settings;
  FXChain fx;
  // Engine to editor, main thread only: a preset was loaded, or the editor
  // asked for the state. Called after `presetSerial` has counted the load.
  std::function<void(std::array<int, 16> order, std::string name, bool holding, int scene)>
      presetLoaded;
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
  TFXPreset snapshot() { return crossings.stateAfterHandOvers(settings.preset); }
  // Audio thread: takes the main thread's hand-overs now rather than at the
  // start of the next block (a host's parameter writes then land on them).
  void adoptPending() { startBlock(); }
  // Main thread: selects stored scene 0..7 (leaving the XY mix), through the
  // hand-over while the audio runs, else at once. Scene 8 plays the XY mix as
  // it was last mixed; while the audio runs the mix is entered by moving the
  // position (xyDirty), and this only drops a stored scene still waiting.
  void selectScene(int scene);
  // Main thread, while the audio is stopped (a host activating the plug-in,
  // before prepareToPlay): the sound starts again from silence, as in a new
  // engine. Every effect's history (ChainEffect::reset), the clock, the gain
  // ramp (from 0: the sound fades in) and the meter go back to what a new
  // engine holds. The preset, its scenes, amounts and order, the parameters,
  // the host's transport and tempo, and whatever the main thread or the host
  // handed over for the next block are kept.
  void reset();

  // Main thread: hands a new effect order to the audio thread, which takes
  // it up at the start of its next block; the state (snapshot, serialize)
  // shows it at once. False, and nothing handed over, while an earlier
  // order still waits for the audio thread (orderWaiting): the caller tries
  // again later.
  bool handOverOrder(const std::array<int, 16>& order);
  // Main thread: an order handed over that no block has taken up yet.
  bool orderWaiting() const { return crossings.orderPending.load(std::memory_order_acquire); }
  // Main thread: a preset handed over that no block has taken up yet.
  bool presetWaiting() const {
    return crossings.presetPending.load(std::memory_order_acquire) != EngineCrossings::kNoPreset;
  }
  // Main thread: names the state (the live preset, and a preset still
  // waiting for the audio thread, which is the state a save writes).
  // Returns the earlier name.
  std::string renamePreset(const std::string& name);
  // Main thread: an editor changed the stored state (order, hold flag); a
  // plug-in host reads stateSerial to tell its host.
  void stateEdited() { crossings.stateSerial.fetch_add(1, std::memory_order_release); }

  // Editors and hosts read these on their frames (acquire): the scene that
  // plays (0..7, or 8 for the XY mix) as last published, and the counts of
  // changes of the playing scene, of preset loads and of the stored state.
  int playingScene() const { return crossings.playingScene.load(std::memory_order_acquire); }
  std::uint32_t sceneSerial() const { return crossings.sceneSerial.load(std::memory_order_acquire); }
  std::uint32_t presetSerial() const { return crossings.presetSerial.load(std::memory_order_acquire); }
  std::uint32_t stateSerial() const { return crossings.stateSerial.load(std::memory_order_acquire); }

 private:
  void report(const TFXPreset& state);

  // Audio thread: the hand-overs and host writes, each block's start.
  void startBlock();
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

  // What crosses between the threads (see EngineCrossings).
  EngineCrossings crossings;
  double clockTempo = 120;  // last valid host tempo, for the tick schedule
  EngineClock clock;
  // A piece of the work buffer between two steps (reserved for kMaxFrames).
  FloatBuffer pieceBuffer;
  // The volume the ramp step was last computed for (NaN: none yet), and that step.
  float stepVolume = std::numeric_limits<float>::quiet_NaN();
  float stepForVolume = 0.0f;
};
