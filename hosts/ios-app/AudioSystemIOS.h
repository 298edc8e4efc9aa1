#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/AudioSystem.h"
#include "platform/audio/IOUnit.h"

class AudioSystemIOS;

// What the input callback renders into: one buffer of interleaved input
// samples, with room for the largest block the unit delivers.
struct InputRenderContext {
  IOUnit::BufferList list;
  std::vector<float> memory;
  IOUnit* unit = nullptr;
  AudioSystemIOS* system = nullptr;
};

// The device audio of the standalone app: configures the audio session,
// opens the I/O unit and calls the input and then the output callback with
// interleaved float blocks on the device's audio thread. setup, start, stop
// and the port lists run on the main thread.
class AudioSystemIOS : public _AudioSystem {
 public:
  AudioSystemIOS() = default;
  ~AudioSystemIOS() override;

  // Stores the channel counts, configures the session and creates the unit;
  // setupSucceeded() tells whether the unit could open the device.
  void setup(int numInputs, int numOutputs) override;
  // Marks the system running only when the unit started: a device that could
  // not be opened never runs.
  void start() override;
  void stop() override;
  bool isRunning() override { return running; }
  std::vector<AudioPort> getOutputs() override;
  std::vector<AudioPort> getInputs() override;

  bool setupSucceeded() const { return unitInitialised; }
  const InputRenderContext* inputContext() const { return inputRenderContext.get(); }

  // True for 0; otherwise logs "ERROR: <name> (<status>)" and answers false.
  static bool checkStatus(IOUnit::Status status);
  static std::string audioUnitErrorName(IOUnit::Status status);

  // Audio thread.
  static IOUnit::Status outputRenderCallback(void* refCon, IOUnit::RenderFlags* flags,
                                             const IOUnit::TimeStamp* timeStamp, std::uint32_t bus,
                                             std::uint32_t frames, IOUnit::BufferList* data);
  static IOUnit::Status inputRenderCallback(void* refCon, IOUnit::RenderFlags* flags,
                                            const IOUnit::TimeStamp* timeStamp, std::uint32_t bus,
                                            std::uint32_t frames, IOUnit::BufferList* data);

  std::unique_ptr<IOUnit> audioUnit;
  bool running = false;

 private:
  void configureAudioSession();
  bool createAudioUnit();
  void disposeAudioUnit();
  // Logs on the main thread what the audio thread could only count.
  void reportInputRenderErrors();

  std::unique_ptr<InputRenderContext> inputRenderContext;
  bool unitInitialised = false;
  std::atomic<int> inputRenderFailures{0};
  std::atomic<int> lastInputRenderStatus{0};
};
