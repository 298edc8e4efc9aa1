#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FloatBuffer.h"
#include "framework/core/MidiMessage.h"
#include "hosts/auv3/BufferedInputBus.h"
#include "platform/audiounit/AudioUnitBase.h"

class Plugin;

// The audio unit of "Tarvo FX AUv3": publishes the plug-in made by
// instantiatePlugin to the host (parameter tree, one input bus and the
// plug-in's output busses, factory and user presets, state) and hands the
// host the render block (EffectRenderBlock).
//
// Threads: construction, presets, state, format changes and render resources
// on the host's main thread; the tree's blocks on any host thread; the render
// block on the render thread. Nothing here takes a lock.
//
// Log lines go to the system log as "[LumoEffectAU <instance>] <text>".
class LumoEffectAU : public AudioUnitBase {
 public:
  // The host's blocks, copied from the unit's properties on each allocation.
  struct Blocks {
    MusicalContextBlock musicalContext;
    TransportStateBlock transportState;
    MidiOutputEventBlock midiOut;
  };

  // Components of type 'aufx' and 'aumf' are effects; any other type is an
  // instrument. An exception from instantiatePlugin reaches the caller.
  LumoEffectAU(const AudioComponentDescription& description, std::uint32_t options = 0);
  ~LumoEffectAU() override;

  // The description this plug-in's bundle declares: an effect ('aufx').
  static AudioComponentDescription extensionDescription();

  std::shared_ptr<Plugin> getPlugin() { return plugin; }
  int instanceNumber() const { return inst; }
  bool instrument() const { return isInstrument; }

  std::shared_ptr<AudioUnitParameterTree> parameterTree() override { return _parameterTree; }
  void setParameterTree(std::shared_ptr<AudioUnitParameterTree> tree) override;
  std::vector<AudioUnitPreset> factoryPresets() override { return _factoryPresets; }
  AudioUnitBusArray& inputBusses() override;
  AudioUnitBusArray& outputBusses() override { return *_outputBusArray; }
  bool canProcessInPlace() const override { return true; }
  bool supportsUserPresets() const override { return true; }
  std::vector<std::string> MIDIOutputNames() override;

  Dictionary fullState() override;
  void setFullState(const Dictionary& state) override;
  std::optional<AudioUnitPreset> currentPreset() override;
  void setCurrentPreset(const std::optional<AudioUnitPreset>& preset) override;
  bool saveUserPreset(const AudioUnitPreset& preset, AudioUnitError* error) override;

  bool allocateRenderResources(AudioUnitError* error) override;
  void deallocateRenderResources() override;
  RenderBlock internalRenderBlock() override;
  void observeValueForKeyPath(const std::string& keyPath, AudioUnitBus* object,
                              void* context) override;

  // The one check of a host's parameter write (tree or render event): false
  // for an address the plug-in does not have or a value that is not a finite
  // number; otherwise `value` is limited to the parameter's range, and an
  // integer parameter takes the whole number the plug-in uses.
  static bool hostParameterValue(const Plugin& plugin, std::uint64_t address, float& value);

 private:
  // Main thread, after a preset or state load: the parameters show what the
  // engine now plays (the current scene's amounts and volume, x, y, scene).
  void showLoadedValues();
  void log(const std::string& text) const;
  void buildParameterTree();
  // Passes a new sample rate to the plug-in.
  void updateSampleRate(const AudioFormat& format);

  int inst = 0;
  std::shared_ptr<Plugin> plugin;
  Blocks blocks;
  BufferedInputBus _inputBus;
  std::vector<FloatBuffer> outputBuffers;  // interleaved, one per output bus
  FloatBuffer inputBus;                    // interleaved input of Plugin::process
  std::optional<AudioUnitPreset> _currentPreset;
  std::int64_t _currentFactoryPresetIndex = 0;
  std::vector<AudioUnitPreset> _factoryPresets;
  AudioStreamBasicDescription asbd;
  bool isInstrument = false;
  std::shared_ptr<AudioUnitParameterTree> _parameterTree;
  std::unique_ptr<AudioUnitBusArray> _inputBusArray;
  std::unique_ptr<AudioUnitBusArray> _outputBusArray;
  std::vector<std::shared_ptr<AudioUnitBus>> outputBusList;

  // Render-thread scratch: the message handed to Plugin::midiReceived (room
  // for an event's bytes reserved) and the channel count of the last block.
  MidiMessage midiIn;
  int renderChannels = 2;
  // Lets the plug-in's callbacks find out whether the unit still exists.
  std::shared_ptr<LumoEffectAU*> self;
};
