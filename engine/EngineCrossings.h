#pragma once

#include <atomic>
#include <cstdint>

#include "engine/TFXPreset.h"

// Everything of the engine that crosses between threads, and who writes it.
// The engine holds one and is its only user; editors and hosts reach the
// crossings through the engine's operations.
//
// - `pendingPreset`, `presetPending`: the main thread parses a preset into
//   pendingPreset while the flag is kNoPreset, then stores kPresetReady
//   (release). The audio thread moves it to kAdopting, copies the preset
//   into the live one and clears it to kNoPreset once its published copy
//   shows the preset. The main thread may take a ready preset back
//   (reclaimPendingPreset) and waits out kAdopting, which takes microseconds.
// - `pendingScene`: the main thread stores a scene 0..7, or -1 (selectScene
//   of the XY mix, 8: a stored scene still waiting is dropped); the audio
//   thread exchanges it for -1 at a block's start.
// - `pendingOrder`, `orderPending`: the editor fills the order, then sets the
//   flag (release); it writes the order again only once the audio thread,
//   having taken it up and published it, cleared the flag.
// - Host-write slots: any thread posts a host parameter write into that
//   parameter's slot (value, target scene, flags) and sets
//   `hostWritesWaiting`; the audio thread exchanges the slots for 0 at a
//   block's start and writes them into the live preset.
// - The live preset: while the audio runs, the audio thread writes it only
//   at a block's start (hand-overs, host writes, the XY mix), with release
//   stores and `liveSerial` odd meanwhile; the editor's own writes (amounts,
//   volumes, x, y, xyDirty, holding) are atomic stores from the main thread.
// - Published copies: after each block's start the audio thread copies the
//   live preset into the older of two copies (its serial odd meanwhile) and
//   then names it the newest; a save on the main thread reads the live
//   preset when liveSerial stayed even and unchanged across its read, else
//   the newest whole copy. Neither side ever waits for the other.
// - `sceneSerial`, `playingScene`: the audio thread (or the main thread while
//   the audio is stopped) publishes the playing scene; `presetSerial` and
//   `stateSerial` are counted on the main thread. Editors read them (acquire)
//   on their frames.
class EngineCrossings {
 public:
  // The parameters that are not effect amounts (0..15 are).
  static constexpr unsigned kParameterX = 16, kParameterY = 17, kParameterScene = 18,
                            kParameterVolume = 19;
  // States of `presetPending`.
  static constexpr int kNoPreset = 0;     // nothing handed over
  static constexpr int kPresetReady = 1;  // pendingPreset waits for the next block
  static constexpr int kAdopting = 2;     // the audio thread is copying it

  // Counts every change of the playing scene, XY remix and adopted preset.
  std::atomic<std::uint32_t> sceneSerial{0};
  // Counts every preset load, accepted or not.
  std::atomic<std::uint32_t> presetSerial{0};
  // Counts every change of the stored state that is not a host parameter
  // write: a preset load, and an editor's change of the order, the hold flag
  // or the preset's name. A plug-in host reads it to tell its host the state
  // changed.
  std::atomic<std::uint32_t> stateSerial{0};
  // The scene that plays, 0..7 or 8 for the XY mix, as last published.
  std::atomic<int> playingScene{0};
  TFXPreset pendingPreset{""};
  std::atomic<int> presetPending{kNoPreset};
  std::atomic<int> pendingScene{-1};  // 0..7; -1 = none
  std::atomic<bool> orderPending{false};
  int pendingOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

  // Main thread: the state as it stands after the next block's hand-overs
  // of presets and orders, with `live` the live preset.
  TFXPreset stateAfterHandOvers(const TFXPreset& live);
  // Main thread: takes back a preset that the audio thread has not begun to
  // adopt (true; it stays in pendingPreset), or waits out an adoption in
  // progress. Afterwards the main thread alone owns pendingPreset.
  bool reclaimPendingPreset();
  // Any thread but the audio thread: what plays, as one block start left it.
  void copyLive(const TFXPreset& live, TFXPreset& into);

  // Audio thread, around the writes into the live preset at a block's start.
  void beginLiveWrite();
  void endLiveWrite();
  // Audio thread: copies the live preset into the older published copy.
  void publishLive(const TFXPreset& live);

  // Any thread: a host write for the audio thread. `scene` is where an
  // amount or the volume goes; `toMix` switches to the XY mix ("x", "y").
  void postHostWrite(unsigned index, float value, int scene, bool toMix);
  // Any thread: a write of parameter `index` made at once (the audio is
  // stopped) supersedes one still waiting.
  void dropHostWrite(unsigned index);
  // Any thread: a "scene" write: positions written before it no longer
  // switch to the XY mix.
  void keepPositionsOutOfMix();
  // Audio thread (or the main thread while the audio is stopped): writes the
  // waiting host writes into `live`.
  void takeHostWrites(TFXPreset& live);

 private:
  // One slot per parameter: the value's bits, the scene an amount or volume
  // goes into (bits 32..35), kWriteWaiting, and for "x" and "y" kWriteToMix
  // (switch to the XY mix; a later "scene" takes it back).
  static constexpr std::uint64_t kWriteWaiting = 1ull << 63, kWriteToMix = 1ull << 62;
  std::atomic<std::uint64_t> hostWrites[20] = {};
  std::atomic<bool> hostWritesWaiting{false};

  // Odd while the audio thread writes the live preset.
  std::atomic<std::uint32_t> liveSerial{0};
  // Two copies, written in turn; each serial is odd while its copy is
  // written. `publishedNewest` names the newer one (-1 before the first).
  struct Published {
    std::atomic<std::uint32_t> serial{0};
    TFXPreset state{""};
  };
  Published published[2];
  std::atomic<int> publishedNewest{-1};
};
