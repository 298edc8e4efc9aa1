#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/core/FloatBuffer.h"
#include "framework/core/MidiMessage.h"
#include "platform/foundation/Dictionary.h"

class PresetManager;

// One automatable value. `value` is stored with release and loaded with
// acquire order; `touched` is set while the user holds the control, and host
// writes are ignored meanwhile.
class PluginParameter {
 public:
  PluginParameter(std::string name, float defaultValue, float min, float max, std::string unit,
                  int type);

  std::string name;
  float defaultValue = 0;
  float min = 0;
  float max = 1;
  std::string unit;
  std::atomic<bool> touched{false};
  int type = 0;  // 0 float, 1 integer (values still kept as floats)
  std::vector<std::string> valueStrings;
  std::atomic<float> value{0};
};

class Serializable {
 public:
  virtual ~Serializable() = default;
};

// Base of an audio plug-in: processes blocks, owns its parameters, saves and
// restores its state, receives MIDI and knows the host's transport.
class Plugin : public Serializable {
 public:
  Plugin();

  // Editor to host notice of a parameter change; bound by the plug-in host.
  std::function<void(unsigned index, float value)> sendUpdatedParameterToHost;
  std::function<bool()> isRunning = [] { return true; };
  double tempo = 120;
  double beatPosition = 0;
  bool renderCalled = false;
  // Audio thread only; sized for 100 events at construction.
  std::vector<MidiOutEvent> midiOutQueue;
  bool playing = false;
  std::shared_ptr<PresetManager> presetManager;
  std::vector<std::shared_ptr<PluginParameter>> params;
  std::function<void(unsigned index, float value)> hostParameterChanged;
  double sampleRate = 48000;

  virtual std::string getName() = 0;
  virtual void serialize(std::vector<std::uint8_t>& out) = 0;
  virtual void deserialize(std::vector<std::uint8_t>& bytes) = 0;
  virtual void serializeToDictionary(Dictionary& dictionary);
  virtual void deserializeFromDictionary(const Dictionary& dictionary);
  virtual bool wantsDictionarySerialization();
  // Reads the file and hands its bytes (empty when unreadable) to deserialize.
  // False when the file could not be read; a plug-in that can tell also
  // answers false when it refused the document.
  virtual bool loadFromFile(const std::string& path);
  ~Plugin() override;
  virtual void setNumChannels(int numInputs, int numOutputs);
  // One block of interleaved samples.
  virtual void process(FloatBuffer& input, FloatBuffer& output, int numChannels);
  virtual int getNumOutputBusses();
  virtual int getNumMidiOutputs();
  virtual std::string getMidiOutputName(int index);
  virtual void midiReceived(const MidiMessage& message, int frameOffset);
  virtual void sampleRateChanged();
  virtual void playStateChanged();

  void addParameter(const std::string& name, float defaultValue, float min, float max,
                    const std::string& unit);
  void addParameter(const std::string& name, int defaultValue, int min, int max,
                    const std::string& unit);
  // Any other mix of number types (double literals, 0.5 with 0 and 1): the
  // integer form when all three are whole-number types, else the float form.
  template <typename D, typename L, typename H>
    requires(std::is_arithmetic_v<D> && std::is_arithmetic_v<L> && std::is_arithmetic_v<H>)
  void addParameter(const std::string& name, D defaultValue, L min, H max,
                    const std::string& unit) {
    if constexpr (std::is_integral_v<D> && std::is_integral_v<L> && std::is_integral_v<H>)
      addParameter(name, static_cast<int>(defaultValue), static_cast<int>(min),
                   static_cast<int>(max), unit);
    else
      addParameter(name, static_cast<float>(defaultValue), static_cast<float>(min),
                   static_cast<float>(max), unit);
  }
  // The host's write: ignored for an unknown index or while the user touches
  // the control; no clamping here.
  void setParameter(unsigned index, float value);
  // The editor's write, used by the audio-unit extension's editor: stores the
  // value even while the control is touched and passes it to the host through
  // sendUpdatedParameterToHost. An unknown index or a value that is not a
  // finite number is ignored. Main thread.
  void setParameterFromEditor(unsigned index, float value);
  // Main thread. Created on first use; always the same store.
  std::shared_ptr<PresetManager> getPresetManager();
};
