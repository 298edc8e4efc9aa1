/*
 * Wraps the plug-in as an audio unit. The constructor builds the plug-in, its parameter tree, its
 * factory presets and its busses. allocateRenderResources checks the channel layout, sizes and
 * touches the render buffers, resets the engine and takes the host's transport, tempo and MIDI-out
 * blocks. internalRenderBlock hands the host an EffectRenderBlock that works on this unit's
 * buffers. Closures given to the plug-in reach the unit only through a weak pointer to `self`, so
 * they stop reaching it once the unit is destroyed. The parameter tree's closures hold the raw
 * plug-in pointer and are cleared in the destructor.
 */
#include "hosts/auv3/LumoEffectAU.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>

#include "editor/Factories.h"
#include "engine/AudioSettings.h"
#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "engine/effects/MemoryTouch.h"
#include "framework/core/Log.h"
#include "framework/core/Plugin.h"
#include "framework/core/PresetManager.h"
#include "hosts/auv3/EffectRenderBlock.h"
#include "platform/foundation/SystemLog.h"

namespace {

// Numbers each instance for its log lines; fetch_add gives distinct numbers even when units are
// built concurrently.
std::atomic<int> instanceCounter{0};

// Matches the first maximumFramesToRender of 1024 and the input bus's limit of 8 channels, so
// within both the render path does not grow its buffers.
constexpr std::size_t kReservedSamples = 8192;  // 1024 frames x 8 channels
constexpr std::uint32_t kMaxInputChannels = 8;

}  // namespace

AudioComponentDescription LumoEffectAU::extensionDescription() {
  AudioComponentDescription d;
  d.componentType = fourCharCode("aufx");
  d.componentSubType = fourCharCode("tvfx");
  d.componentManufacturer = fourCharCode("Orvn");
  return d;
}

LumoEffectAU::LumoEffectAU(const AudioComponentDescription& description, std::uint32_t options)
    : AudioUnitBase(description, options), self(std::make_shared<LumoEffectAU*>(this)) {
  inst = instanceCounter.fetch_add(1);
  const std::uint32_t type = description.componentType;
  // Any component type other than these two counts as an instrument: it pulls no input, and
  // inputBusses answers the base's busses.
  isInstrument = type != fourCharCode("aufx") && type != fourCharCode("aumf");
  const AudioFormat format = AudioFormat::standard(44100, 2);
  asbd = format.streamDescription();

  plugin = instantiatePlugin();
  std::weak_ptr<LumoEffectAU*> weakSelf = self;
  Plugin* p = plugin.get();
  // If the unit is gone, the closure logs and falls back to whether a render call has happened.
  plugin->isRunning = [weakSelf, p] {
    if (auto unit = weakSelf.lock()) return (*unit)->isRunning();
    SystemLog::write("Error: audiounit.isRunning doesn't exist on this system");
    return p->renderCalled;
  };

  inputBus.reserve(kReservedSamples);
  const int busCount = std::max(plugin->getNumOutputBusses(), 0);
  outputBuffers.resize(static_cast<size_t>(busCount));
  for (auto& buffer : outputBuffers) buffer.reserve(kReservedSamples);
  midiIn.bytes.reserve(sizeof(MidiEvent::data));

  _currentFactoryPresetIndex = 0;
  auto presets = plugin->getPresetManager();
  // Factory presets are numbered by their index, 0 upward, which is the number loadFactoryPreset
  // takes in setCurrentPreset.
  const std::vector<std::string> names = presets->getFactoryPresetNames();
  for (size_t i = 0; i < names.size(); ++i)
    _factoryPresets.push_back({static_cast<std::int64_t>(i), names[i]});
  // Answers an empty list once the unit is gone.
  presets->getUserPresetNamesCallback = [weakSelf] {
    std::vector<std::string> userNames;
    if (auto unit = weakSelf.lock())
      for (const auto& preset : (*unit)->userPresets()) userNames.push_back(preset.name);
    return userNames;
  };

  buildParameterTree();

  _inputBus.setup(format, kMaxInputChannels);
  _inputBus.bus->setName("Input");
  for (int i = 0; i < busCount; ++i) {
    auto bus = std::make_shared<AudioUnitBus>(format);
    char name[32];
    std::snprintf(name, sizeof name, "Output %d", i + 1);
    bus->setName(name);
    outputBusList.push_back(bus);
  }
  _inputBusArray = std::make_unique<AudioUnitBusArray>(
      AudioUnitBusType::input, std::vector<std::shared_ptr<AudioUnitBus>>{_inputBus.bus});
  _outputBusArray = std::make_unique<AudioUnitBusArray>(AudioUnitBusType::output, outputBusList);
  // Watches every output bus's format so that a sample-rate change reaches the plug-in through
  // observeValueForKeyPath.
  for (const auto& bus : outputBusList) bus->addObserver(this, "format", this);

  setMaximumFramesToRender(1024);
  // With no factory presets this passes null, which setCurrentPreset only logs.
  setCurrentPreset(_factoryPresets.empty() ? std::nullopt
                                           : std::optional<AudioUnitPreset>(_factoryPresets[0]));
}

LumoEffectAU::~LumoEffectAU() {
  // Undoes the observers added in the constructor.
  for (const auto& bus : outputBusList) bus->removeObserver(this, "format");
  // A host that keeps the tree longer than the unit must not reach the plug-in through it.
  if (_parameterTree) {
    _parameterTree->implementorValueObserver = nullptr;
    _parameterTree->implementorValueProvider = nullptr;
    _parameterTree->implementorStringFromValueCallback = nullptr;
  }
  _factoryPresets.clear();
}

void LumoEffectAU::log(const std::string& text) const {
  SystemLog::format("[LumoEffectAU %d] %s", inst, text.c_str());
}

// Each parameter's address is its index in plugin->params. It is readable, writable and rampable
// over [min, max] and starts at the plug-in's current value.
void LumoEffectAU::buildParameterTree() {
  std::vector<std::shared_ptr<AudioUnitParameter>> children;
  for (size_t i = 0; i < plugin->params.size(); ++i) {
    const PluginParameter& param = *plugin->params[i];
    auto node = AudioUnitParameterTree::createParameter(
        param.name, param.name, i, param.min, param.max, 0, "",
        ParameterFlags::isReadable | ParameterFlags::isWritable | ParameterFlags::canRamp, {});
    node->setValue(param.value.load(std::memory_order_acquire));
    children.push_back(node);
  }
  _parameterTree = AudioUnitParameterTree::createTree(children);

  std::weak_ptr<LumoEffectAU*> weakSelf = self;
  // Changes made by the plug-in go into the tree by index; an index past the tree, or a unit
  // already gone, is ignored.
  plugin->sendUpdatedParameterToHost = [weakSelf](unsigned index, float value) {
    auto unit = weakSelf.lock();
    if (!unit) return;
    const auto& all = (*unit)->parameterTree()->allParameters();
    if (index < all.size()) all[index]->setValue(value);
  };

  Plugin* p = plugin.get();
  // Host values are outside input: only finite values for known addresses
  // reach the plug-in.
  _parameterTree->implementorValueObserver = [p](AudioUnitParameter* parameter, float value) {
    if (hostParameterValue(*p, parameter->address(), value))
      p->setParameter(static_cast<unsigned>(parameter->address()), value);
  };
  // Unknown addresses read as 0.
  _parameterTree->implementorValueProvider = [p](AudioUnitParameter* parameter) {
    if (parameter->address() >= p->params.size()) return 0.0f;
    return p->params[parameter->address()]->value.load(std::memory_order_acquire);
  };
  _parameterTree->implementorStringFromValueCallback = [p](AudioUnitParameter* parameter,
                                                           const float* value) -> std::string {
    if (parameter->address() >= p->params.size()) return "?";
    const PluginParameter& param = *p->params[parameter->address()];
    const float v = value ? *value : param.value.load(std::memory_order_acquire);
    char text[64];
    // A type-1 parameter shows whole numbers: 3 becomes "3", while any other type shows 0.4 as
    // "0.40".
    std::snprintf(text, sizeof text, param.type == 1 ? "%.0f" : "%.2f", static_cast<double>(v));
    return text;
  };
}

void LumoEffectAU::setParameterTree(std::shared_ptr<AudioUnitParameterTree> tree) {
  _parameterTree = std::move(tree);
}

AudioUnitBusArray& LumoEffectAU::inputBusses() {
  // An instrument has no input of its own.
  return isInstrument ? AudioUnitBase::inputBusses() : *_inputBusArray;
}

std::vector<std::string> LumoEffectAU::MIDIOutputNames() {
  std::vector<std::string> names;
  for (int i = 0; i < plugin->getNumMidiOutputs(); ++i) names.push_back(plugin->getMidiOutputName(i));
  return names;
}

// The base's state plus either the plug-in's dictionary entries or its serialized bytes under
// "data".
Dictionary LumoEffectAU::fullState() {
  log("Full state called");
  Dictionary state = AudioUnitBase::fullState();
  if (plugin->wantsDictionarySerialization()) {
    plugin->serializeToDictionary(state);
  } else {
    std::vector<std::uint8_t> bytes;
    plugin->serialize(bytes);
    state["data"] = std::move(bytes);
  }
  return state;
}

// A state with no "data" entry, or an empty one, leaves the plug-in unchanged. After loading
// bytes, showLoadedValues brings the parameter values into line with them.
void LumoEffectAU::setFullState(const Dictionary& state) {
  log("setFullState called");
  Log::d() << "setFullState";
  if (plugin->wantsDictionarySerialization()) {
    log("Calling nsdictionary deserialization");
    plugin->deserializeFromDictionary(state);
    return;
  }
  log("plugin doesn't want nsdict serialization");
  const auto data = state.find("data");
  if (data == state.end()) {
    log("data null");
    return;
  }
  log("data not null");
  if (data->second.empty()) {
    log("bytes null");
    return;
  }
  log("bytes not null");
  std::vector<std::uint8_t> bytes = data->second;
  plugin->deserialize(bytes);
  showLoadedValues();
}

// Refuses an unknown address or a NaN or infinite value. It clamps to [min, max] and, for type 1,
// truncates toward zero: with a range of 0..4, 7.6 becomes 4 and 2.9 becomes 2.
bool LumoEffectAU::hostParameterValue(const Plugin& plugin, std::uint64_t address, float& value) {
  if (address >= plugin.params.size() || !std::isfinite(value)) return false;
  const PluginParameter& param = *plugin.params[static_cast<size_t>(address)];
  value = std::max(param.min, std::min(param.max, value));
  if (param.type == 1) value = std::trunc(value);
  return true;
}

// Reads the plug-in's state back as a TFXPreset and writes each parameter's atomic value from the
// current scene. The plug-in's setParameter is not called. State that cannot be read leaves every
// value as it was.
void LumoEffectAU::showLoadedValues() {
  std::vector<std::uint8_t> bytes;
  plugin->serialize(bytes);
  TFXPreset state;
  if (!state.deserialize(bytes)) return;
  // In the XY scene, the scene's values are first mixed from x and y.
  if (state.currScene == TFXPreset::kXYScene) {
    AudioSettings mix;
    mix.computeXYWeights(state.x, state.y);
    state.updateXYScene(mix.xyWeights);
  }
  const TFXScene& scene = state.scenes[state.currScene];
  for (size_t i = 0; i < plugin->params.size(); ++i) {
    PluginParameter& param = *plugin->params[i];
    float value = param.value.load(std::memory_order_acquire);
    // The first kNumEffects parameters take the scene's effect values in order; the rest are
    // matched by name, and any other keeps its value.
    if (i < TFXPreset::kNumEffects)
      value = scene.values[i];
    else if (param.name == "x")
      value = state.x;
    else if (param.name == "y")
      value = state.y;
    else if (param.name == "volume")
      value = scene.volume;
    else if (param.name == "scene" && state.currScene < TFXPreset::kNumScenes)
      value = static_cast<float>(state.currScene);  // the XY mix keeps the last scene shown
    // Each value goes through the same checks as a host write before it is stored.
    if (hostParameterValue(*plugin, i, value)) param.value.store(value, std::memory_order_release);
  }
}

// A user preset (negative number) is answered as stored. Otherwise the answer is the factory
// preset at the current index, or null if that index is out of range.
std::optional<AudioUnitPreset> LumoEffectAU::currentPreset() {
  log("currentPreset called");
  if (_currentPreset && _currentPreset->number < 0) {
    log("Returning Current Custom Preset: " + std::to_string(_currentPreset->number) + ", " +
        _currentPreset->name + "\n");
    return _currentPreset;
  }
  if (_currentFactoryPresetIndex >= 0 &&
      _currentFactoryPresetIndex < static_cast<std::int64_t>(_factoryPresets.size())) {
    log("Returning Current Factory Preset: " + std::to_string(_currentFactoryPresetIndex) + "\n");
    return _factoryPresets[static_cast<size_t>(_currentFactoryPresetIndex)];
  }
  log("Preset index out of range!");
  return std::nullopt;
}

void LumoEffectAU::setCurrentPreset(const std::optional<AudioUnitPreset>& preset) {
  if (!preset) {
    log("setCurrentPreset called with nil");
    return;
  }
  log("setCurrentPreset called with num " + std::to_string(preset->number) + " ('" + preset->name +
      "')");
  // A negative number marks a user preset, loaded through presetStateFor; a non-negative number
  // must match a factory preset, and a number matching none changes nothing.
  if (preset->number < 0) {
    if (preset->name.empty()) {
      log("setCurrentPreset not set! - invalid AUAudioUnitPreset\n");
      return;
    }
    // Becomes current only once its state is there: a preset that cannot be
    // read is never reported as the one loaded.
    AudioUnitError error;
    const std::optional<Dictionary> state = presetStateFor(*preset, &error);
    if (!state) {
      log("Got error: " + error.message);
      return;
    }
    _currentPreset = preset;
    setFullState(*state);
    log("currentPreset Custom: " + std::to_string(_currentPreset->number) + ", " +
        _currentPreset->name + "\n");
    return;
  }
  for (const AudioUnitPreset& factory : _factoryPresets) {
    if (factory.number != preset->number) continue;
    plugin->getPresetManager()->loadFactoryPreset(static_cast<int>(factory.number));
    showLoadedValues();
    _currentPreset = factory;
    _currentFactoryPresetIndex = factory.number;
    log("currentPreset Factory: " + std::to_string(factory.number) + ", " + factory.name + "\n");
    return;
  }
}

bool LumoEffectAU::saveUserPreset(const AudioUnitPreset& preset, AudioUnitError* error) {
  const bool saved = AudioUnitBase::saveUserPreset(preset, error);
  if (saved) {
    willChangeValueForKey("currentPreset");
    // The qualified call skips this class's override, so the state just saved is not loaded back.
    // The change notifications let observers of currentPreset see the new one.
    AudioUnitBase::setCurrentPreset(preset);
    didChangeValueForKey("currentPreset");
  }
  return saved;
}

bool LumoEffectAU::allocateRenderResources(AudioUnitError* error) {
  if (!AudioUnitBase::allocateRenderResources(error)) return false;
  // Output bus 0 must exist and have the input's channel count.
  AudioUnitBus* output = _outputBusArray->at(0);
  if (output == nullptr ||
      output->format().channelCount() != _inputBus.bus->format().channelCount()) {
    if (error != nullptr) *error = {AudioUnitStatus::failedInitialization, ""};
    setRenderResourcesAllocated(false);
    return false;
  }
  // The plug-in processes one or two channels; any other layout would render
  // nothing, so it is refused here rather than played as stale audio.
  const std::uint32_t channels = output->format().channelCount();
  if (channels != 1 && channels != 2) {
    if (error != nullptr)
      *error = {AudioUnitStatus::formatNotSupported,
                "Tarvo FX processes 1 or 2 channels, not " + std::to_string(channels)};
    log("Refused a layout of " + std::to_string(channels) + " channels");
    setRenderResourcesAllocated(false);
    return false;
  }
  try {
    // Sized to the host's current maximum: with 4096 frames, each render buffer reserves 4096 × 8
    // = 32768 samples.
    _inputBus.allocateBuffers(maximumFramesToRender());
    // A host that renders longer blocks than the reserve allows gets room for
    // them here, on its main thread, and never on the render thread.
    const size_t samples = static_cast<size_t>(maximumFramesToRender()) * kMaxInputChannels;
    inputBus.reserve(samples);
    for (auto& buffer : outputBuffers) buffer.reserve(samples);
    // Every page of the render buffers and of the plug-in's memory touched
    // here, so that the first render blocks cost what later ones cost.
    memorytouch::touchCapacity(inputBus);
    for (auto& buffer : outputBuffers) memorytouch::touchCapacity(buffer);
    // Only an engine of this type is reset and prepared; any other plug-in skips both.
    if (auto* engine = dynamic_cast<TarvoFXEngine*>(plugin.get())) {
      // A new activation starts from silence: nothing the unit heard before
      // plays on into it.
      engine->reset();
      engine->prepareToPlay();
    }
  } catch (const std::bad_alloc&) {
    // The unit stays without render resources: the host hears nothing from
    // it rather than losing its process.
    _inputBus.deallocateBuffers();
    if (error != nullptr)
      *error = {AudioUnitStatus::failedInitialization, "Not enough memory for the render buffers"};
    log("Not enough memory for the render buffers");
    setRenderResourcesAllocated(false);
    return false;
  }
  // The render block refers to `blocks` by reference and sees these at its next call. midiOut is
  // replaced only when the host offers one.
  blocks.musicalContext = musicalContextBlock;
  blocks.transportState = transportStateBlock;
  if (midiOutputEventBlock) blocks.midiOut = midiOutputEventBlock;
  updateSampleRate(output->format());
  plugin->setNumChannels(static_cast<int>(asbd.channelsPerFrame),
                         static_cast<int>(asbd.channelsPerFrame));
  return true;
}

void LumoEffectAU::deallocateRenderResources() {
  blocks.musicalContext = nullptr;
  blocks.transportState = nullptr;
  _inputBus.deallocateBuffers();
  AudioUnitBase::deallocateRenderResources();
}

void LumoEffectAU::updateSampleRate(const AudioFormat& format) {
  if (format.sampleRate() == plugin->sampleRate) return;
  plugin->sampleRate = format.sampleRate();
  plugin->sampleRateChanged();
}

RenderBlock LumoEffectAU::internalRenderBlock() {
  // Brings the sample rate up to date before rendering. The returned block refers to this unit's
  // members, so it is only usable while the unit lives.
  if (AudioUnitBus* output = _outputBusArray->at(0)) updateSampleRate(output->format());
  return EffectRenderBlock(plugin.get(), blocks, _inputBus, inputBus, outputBuffers, isInstrument,
                           midiIn, renderChannels);
}

void LumoEffectAU::observeValueForKeyPath(const std::string& keyPath, AudioUnitBus* object,
                                          void* context) {
  // Notifications registered with another context belong to the base.
  if (context != this) {
    AudioUnitBase::observeValueForKeyPath(keyPath, object, context);
    return;
  }
  if (keyPath == "format" && object != nullptr) updateSampleRate(object->format());
}
