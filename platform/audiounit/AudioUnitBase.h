#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audiounit/AudioUnitBusArray.h"
#include "platform/audiounit/AudioUnitParameterTree.h"
#include "platform/audiounit/AudioUnitPreset.h"
#include "platform/audiounit/AudioUnitTypes.h"
#include "platform/foundation/Dictionary.h"

// The base of an audio unit that a host loads: the host-facing properties
// (parameter tree, busses, presets, state, render resources, render block,
// the host's blocks) with the defaults a subclass overrides.
//
// Threads: everything but the render block runs on the host's main thread.
// The block from renderBlock() runs on its render thread.
class AudioUnitBase : public BusObserver {
 public:
  AudioUnitBase(const AudioComponentDescription& description, std::uint32_t options);
  ~AudioUnitBase() override;
  AudioUnitBase(const AudioUnitBase&) = delete;
  AudioUnitBase& operator=(const AudioUnitBase&) = delete;

  const AudioComponentDescription& componentDescription() const { return description_; }

  virtual std::shared_ptr<AudioUnitParameterTree> parameterTree() { return parameterTree_; }
  virtual void setParameterTree(std::shared_ptr<AudioUnitParameterTree> tree);

  // The base has no busses.
  virtual AudioUnitBusArray& inputBusses() { return noInputBusses_; }
  virtual AudioUnitBusArray& outputBusses() { return noOutputBusses_; }
  virtual bool canProcessInPlace() const { return false; }
  virtual std::vector<std::string> MIDIOutputNames() { return {}; }
  // The indices of the host's configurations the editor can take; all of them here.
  virtual std::vector<std::size_t> supportedViewConfigurations(
      const std::vector<AudioUnitViewConfiguration>& configurations);

  // Presets. The base keeps the current one and stores user presets as files
  // in the documents folder's "User Presets".
  virtual std::vector<AudioUnitPreset> factoryPresets() { return {}; }
  virtual bool supportsUserPresets() const { return false; }
  std::vector<AudioUnitPreset> userPresets() const;
  virtual std::optional<AudioUnitPreset> currentPreset() { return currentPreset_; }
  virtual void setCurrentPreset(const std::optional<AudioUnitPreset>& preset);
  // Saves fullState() under the preset's name; false with `error` filled for
  // a preset that is not a user preset (number >= 0, bad name) or a failed write.
  virtual bool saveUserPreset(const AudioUnitPreset& preset, AudioUnitError* error);
  // The state saved with a user preset.
  std::optional<Dictionary> presetStateFor(const AudioUnitPreset& preset,
                                           AudioUnitError* error) const;

  // The unit's state; the base's holds the component codes ("type",
  // "subtype", "manufacturer") as four-character texts.
  virtual Dictionary fullState();
  virtual void setFullState(const Dictionary& state);

  // Render resources. The host sets maximumFramesToRender before allocating.
  std::uint32_t maximumFramesToRender() const { return maximumFrames_.load(); }
  void setMaximumFramesToRender(std::uint32_t frames) { maximumFrames_.store(frames); }
  virtual bool allocateRenderResources(AudioUnitError* error);
  virtual void deallocateRenderResources();
  bool renderResourcesAllocated() const { return allocated_.load(std::memory_order_acquire); }
  void setRenderResourcesAllocated(bool allocated);
  // Whether the host's audio is running through the unit: here, while its
  // render resources are allocated.
  virtual bool isRunning() const { return renderResourcesAllocated(); }

  // The subclass's render function; the base has none.
  virtual RenderBlock internalRenderBlock() { return {}; }
  // What the host calls: internalRenderBlock() behind the checks every unit
  // shares (resources allocated, at most maximumFramesToRender frames, an
  // output list). Statuses: uninitialized, tooManyFramesToProcess, invalidParameter.
  RenderBlock renderBlock();

  // Blocks the host supplies before allocating render resources; each may stay empty.
  MusicalContextBlock musicalContextBlock;
  TransportStateBlock transportStateBlock;
  MidiOutputEventBlock midiOutputEventBlock;

  // Change notices of the unit's properties ("currentPreset").
  void willChangeValueForKey(const std::string& key);
  void didChangeValueForKey(const std::string& key);
  void addKeyObserver(std::function<void(const std::string& key)> observer);

  // Bus observations arrive here; the base ignores them.
  void observeValueForKeyPath(const std::string& keyPath, AudioUnitBus* object,
                              void* context) override;

 private:
  AudioComponentDescription description_;
  std::shared_ptr<AudioUnitParameterTree> parameterTree_;
  AudioUnitBusArray noInputBusses_;
  AudioUnitBusArray noOutputBusses_;
  std::optional<AudioUnitPreset> currentPreset_;
  std::atomic<std::uint32_t> maximumFrames_{512};
  std::atomic<bool> allocated_{false};
  std::vector<std::function<void(const std::string&)>> keyObservers_;
};
