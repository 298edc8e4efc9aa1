#include "engine/EngineCrossings.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <thread>

// The crossings are plain atomic instructions, never a hidden lock.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

TFXPreset EngineCrossings::stateAfterHandOvers(const TFXPreset& live) {
  // Both flags are read before any data: while one is clear the audio thread
  // cannot begin that hand-over, since only this thread sets them, and it
  // clears one only once the live preset and its published copy show it.
  const bool orderWaiting = orderPending.load(std::memory_order_acquire);
  const bool presetWaiting = presetPending.load(std::memory_order_acquire) != kNoPreset;
  TFXPreset state;
  if (presetWaiting) {
    // Only this thread writes the pending preset; the audio thread at most reads it.
    state.name = pendingPreset.name;
    state.copyStateFrom(pendingPreset);
  } else {
    state.name = live.name;
    copyLive(live, state);
  }
  if (orderWaiting && TFXPreset::isValidOrder(pendingOrder))
    std::copy(pendingOrder, pendingOrder + 16, state.order);
  return state;
}

bool EngineCrossings::reclaimPendingPreset() {
  for (;;) {
    int state = presetPending.load(std::memory_order_acquire);
    if (state == kNoPreset) return false;
    if (state == kPresetReady) {
      if (presetPending.compare_exchange_weak(state, kNoPreset, std::memory_order_acq_rel))
        return true;
      continue;
    }
    std::this_thread::yield();  // the audio thread is copying; that takes microseconds
  }
}

void EngineCrossings::copyLive(const TFXPreset& live, TFXPreset& into) {
  for (;;) {
    // The live preset itself, when no block start wrote it meanwhile.
    const std::uint32_t before = liveSerial.load(std::memory_order_acquire);
    if ((before & 1u) == 0) {
      into.loadStateFrom(live);  // acquire loads: the check below comes after them
      if (liveSerial.load(std::memory_order_relaxed) == before) return;
    }
    // Else the newest whole published copy: the one being written is never
    // the newest, so a stalled audio thread leaves it readable.
    const int newest = publishedNewest.load(std::memory_order_acquire);
    if (newest < 0) {
      // The very first block start is under way; it takes microseconds and
      // calls nothing that could stall.
      std::this_thread::yield();
      continue;
    }
    const Published& copy = published[newest];
    const std::uint32_t serial = copy.serial.load(std::memory_order_acquire);
    if ((serial & 1u) != 0) continue;  // written again since: a newer one is whole
    into.loadStateFrom(copy.state);
    if (copy.serial.load(std::memory_order_relaxed) == serial) return;
  }
}

void EngineCrossings::beginLiveWrite() {
  // Other threads read the live preset meanwhile and drop what they read
  // when the serial moved. Every write that follows is a release store, so a
  // reader that sees one of them also sees the odd serial.
  liveSerial.store(liveSerial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void EngineCrossings::endLiveWrite() {
  liveSerial.store(liveSerial.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void EngineCrossings::publishLive(const TFXPreset& live) {
  const int older = publishedNewest.load(std::memory_order_relaxed) == 0 ? 1 : 0;
  Published& copy = published[older];
  const std::uint32_t serial = copy.serial.load(std::memory_order_relaxed);
  copy.serial.store(serial + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees one of them sees the odd serial.
  copy.state.storeStateFrom(live);
  copy.serial.store(serial + 2, std::memory_order_release);
  publishedNewest.store(older, std::memory_order_release);
}

void EngineCrossings::postHostWrite(unsigned index, float value, int scene, bool toMix) {
  if (index >= std::size(hostWrites)) return;
  const std::uint64_t word = kWriteWaiting | (toMix ? kWriteToMix : 0) |
                             (static_cast<std::uint64_t>(scene & 0xF) << 32) |
                             std::bit_cast<std::uint32_t>(value);
  hostWrites[index].store(word, std::memory_order_release);
  hostWritesWaiting.store(true, std::memory_order_release);
}

void EngineCrossings::dropHostWrite(unsigned index) {
  if (index < std::size(hostWrites)) hostWrites[index].store(0, std::memory_order_relaxed);
}

void EngineCrossings::keepPositionsOutOfMix() {
  hostWrites[kParameterX].fetch_and(~kWriteToMix, std::memory_order_acq_rel);
  hostWrites[kParameterY].fetch_and(~kWriteToMix, std::memory_order_acq_rel);
}

void EngineCrossings::takeHostWrites(TFXPreset& live) {
  if (!hostWritesWaiting.load(std::memory_order_relaxed) ||
      !hostWritesWaiting.exchange(false, std::memory_order_acquire))
    return;
  // "scene" first: a position written after it switches to the mix again.
  if (hostWrites[kParameterScene].load(std::memory_order_relaxed) != 0 &&
      hostWrites[kParameterScene].exchange(0, std::memory_order_acquire) != 0)
    storeShared(live.xyDirty, false);
  for (unsigned i = 0; i < std::size(hostWrites); ++i) {
    if (i == kParameterScene || hostWrites[i].load(std::memory_order_relaxed) == 0) continue;
    const std::uint64_t word = hostWrites[i].exchange(0, std::memory_order_acquire);
    if ((word & kWriteWaiting) == 0) continue;
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(word));
    const int scene = static_cast<int>((word >> 32) & 0xF);
    if (i == kParameterX || i == kParameterY) {
      storeShared(i == kParameterX ? live.x : live.y, value);
      if ((word & kWriteToMix) != 0) storeShared(live.xyDirty, true);
    } else if (scene < TFXPreset::kNumScenes) {
      // The parameter shows the value already: nothing to publish.
      storeShared(i == kParameterVolume ? live.scenes[scene].volume : live.scenes[scene].values[i], value);
    }
  }
}
