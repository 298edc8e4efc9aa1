/*
 * Gives an audio unit its default host-facing behaviour: no busses, a current preset kept in
 * memory, user presets read and written as files, a state made of component codes, and a render
 * block that checks the host's call before handing it to the subclass's. Subclasses override the
 * virtual parts. renderBlock, the preset store and the key observers stay here and call the
 * overridden fullState and internalRenderBlock.
 */
#include "platform/audiounit/AudioUnitBase.h"

#include "platform/audiounit/UserPresetStore.h"
#include "platform/foundation/DocumentsFolder.h"

namespace {

std::vector<std::uint8_t> codeText(std::uint32_t code) {
  const std::string text = fourCharText(code);
  return {text.begin(), text.end()};
}

// A new store on each call, always over the documents folder's "User Presets".
UserPresetStore userPresetStore() { return UserPresetStore(DocumentsFolder::path() + "/User Presets"); }

}  // namespace

AudioUnitBase::AudioUnitBase(const AudioComponentDescription& description, std::uint32_t)
    : description_(description),
      noInputBusses_(AudioUnitBusType::input, {}),
      noOutputBusses_(AudioUnitBusType::output, {}) {}

AudioUnitBase::~AudioUnitBase() = default;

void AudioUnitBase::setParameterTree(std::shared_ptr<AudioUnitParameterTree> tree) {
  parameterTree_ = std::move(tree);
}

std::vector<std::size_t> AudioUnitBase::supportedViewConfigurations(
    const std::vector<AudioUnitViewConfiguration>& configurations) {
  std::vector<std::size_t> indices;
  // Every index from 0 to size - 1, so an empty list gives none.
  for (std::size_t i = 0; i < configurations.size(); ++i) indices.push_back(i);
  return indices;
}

std::vector<AudioUnitPreset> AudioUnitBase::userPresets() const { return userPresetStore().presets(); }

void AudioUnitBase::setCurrentPreset(const std::optional<AudioUnitPreset>& preset) {
  currentPreset_ = preset;
}

bool AudioUnitBase::saveUserPreset(const AudioUnitPreset& preset, AudioUnitError* error) {
  UserPresetStore store = userPresetStore();
  // User presets carry negative numbers, so a number of 0 or above is refused before anything is
  // written.
  if (!UserPresetStore::isValidName(preset.name) || preset.number >= 0) {
    if (error != nullptr) *error = {AudioUnitStatus::invalidParameter, "not a user preset"};
    return false;
  }
  // fullState is virtual, so the saved state is the subclass's.
  return store.save(preset, fullState(), error);
}

std::optional<Dictionary> AudioUnitBase::presetStateFor(const AudioUnitPreset& preset,
                                                         AudioUnitError* error) const {
  return userPresetStore().state(preset, error);
}

Dictionary AudioUnitBase::fullState() {
  return {{"type", codeText(description_.componentType)},
          {"subtype", codeText(description_.componentSubType)},
          {"manufacturer", codeText(description_.componentManufacturer)}};
}

void AudioUnitBase::setFullState(const Dictionary&) {}

bool AudioUnitBase::allocateRenderResources(AudioUnitError*) {
  setRenderResourcesAllocated(true);
  return true;
}

void AudioUnitBase::deallocateRenderResources() { setRenderResourcesAllocated(false); }

void AudioUnitBase::setRenderResourcesAllocated(bool allocated) {
  allocated_.store(allocated, std::memory_order_release);
}

RenderBlock AudioUnitBase::renderBlock() {
  // Fetched once, here. A render function that internalRenderBlock returns later is not seen by
  // this block, which also holds `this` and must not outlive the unit.
  RenderBlock internal = internalRenderBlock();
  return [this, internal](std::uint32_t* actionFlags, const AudioTimeStamp* timestamp,
                          std::uint32_t frameCount, std::int64_t outputBusNumber,
                          AudioBufferList* outputData, const RenderEvent* events,
                          const PullInputBlock& pullInputBlock) -> std::int32_t {
    if (!internal || !renderResourcesAllocated()) return AudioUnitStatus::uninitialized;
    // With the default 512, a call for 1024 frames answers tooManyFramesToProcess before the
    // subclass runs.
    if (frameCount > maximumFramesToRender()) return AudioUnitStatus::tooManyFramesToProcess;
    if (timestamp == nullptr || outputData == nullptr) return AudioUnitStatus::invalidParameter;
    return internal(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events,
                    pullInputBlock);
  };
}

void AudioUnitBase::willChangeValueForKey(const std::string&) {}

void AudioUnitBase::didChangeValueForKey(const std::string& key) {
  for (const auto& observer : keyObservers_) observer(key);
}

void AudioUnitBase::addKeyObserver(std::function<void(const std::string& key)> observer) {
  // Observers cannot be removed; each one is called for every key, in the order added.
  keyObservers_.push_back(std::move(observer));
}

void AudioUnitBase::observeValueForKeyPath(const std::string&, AudioUnitBus*, void*) {}
