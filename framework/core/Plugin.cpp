/*
 * Supplies the Plugin base's default behaviour and its parameter plumbing. Parameters are shared
 * PluginParameter objects, indexed in the order addParameter was called. Host writes go through
 * setParameter and reach hostParameterChanged; editor writes go through setParameterFromEditor and
 * reach sendUpdatedParameterToHost. The preset store is created lazily and bound to this plug-in.
 */
#include "framework/core/Plugin.h"

#include <cmath>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/core/PresetManager.h"

PluginParameter::PluginParameter(std::string name, float defaultValue, float min, float max,
                                 std::string unit, int type)
    : name(std::move(name)),
      defaultValue(defaultValue),
      min(min),
      max(max),
      unit(std::move(unit)),
      type(type),
      value(defaultValue) {}

// push_back does not reallocate until more than 100 events are queued.
Plugin::Plugin() { midiOutQueue.reserve(100); }

Plugin::~Plugin() {
  hostParameterChanged = nullptr;
  params.clear();
  presetManager.reset();
  midiOutQueue.clear();
  isRunning = nullptr;
  sendUpdatedParameterToHost = nullptr;
}

void Plugin::serializeToDictionary(Dictionary&) {}
void Plugin::deserializeFromDictionary(const Dictionary&) {}
bool Plugin::wantsDictionarySerialization() { return false; }

bool Plugin::loadFromFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const bool read = readFile(path, bytes);
  // deserialize always runs, with empty bytes after a failed read. The base returns only the
  // read's outcome, whatever deserialize made of the bytes.
  deserialize(bytes);
  return read;
}

void Plugin::setNumChannels(int, int) {}
void Plugin::process(FloatBuffer&, FloatBuffer&, int) {}
// The defaults are one output bus and no MIDI outputs, until a subclass overrides them.
int Plugin::getNumOutputBusses() { return 1; }
int Plugin::getNumMidiOutputs() { return 0; }
std::string Plugin::getMidiOutputName(int) { return ""; }
void Plugin::midiReceived(const MidiMessage&, int) {}
void Plugin::sampleRateChanged() {}
void Plugin::playStateChanged() {}

void Plugin::addParameter(const std::string& name, float defaultValue, float min, float max,
                          const std::string& unit) {
  params.push_back(std::make_shared<PluginParameter>(name, defaultValue, min, max, unit, 0));
}

void Plugin::addParameter(const std::string& name, int defaultValue, int min, int max,
                          const std::string& unit) {
  // Whole numbers are stored as floats with type 1; a range of 0..127 becomes 0.0f..127.0f.
  params.push_back(std::make_shared<PluginParameter>(name, static_cast<float>(defaultValue),
                                                     static_cast<float>(min),
                                                     static_cast<float>(max), unit, 1));
}

void Plugin::setParameter(unsigned index, float value) {
  if (index >= params.size()) return;
  PluginParameter& param = *params[index];
  // While the user holds the control, the host's value is dropped and hostParameterChanged is not
  // called.
  if (param.touched.load(std::memory_order_acquire)) return;
  param.value.store(value, std::memory_order_release);
  if (hostParameterChanged) hostParameterChanged(index, value);
}

void Plugin::setParameterFromEditor(unsigned index, float value) {
  if (index >= params.size() || !std::isfinite(value)) return;
  params[index]->value.store(value, std::memory_order_release);
  // With no callback bound, the value still stays stored here and only a debug line is logged.
  if (sendUpdatedParameterToHost)
    sendUpdatedParameterToHost(index, value);
  else
    Log::d() << "error sendUpdatedParameterToHost not implemented";
}

std::shared_ptr<PresetManager> Plugin::getPresetManager() {
  // Later calls return the same shared object, and the destructor's reset releases this plug-in's
  // reference to it.
  if (!presetManager) presetManager = std::make_shared<PresetManager>(this);
  return presetManager;
}
