#pragma once

#include <functional>
#include <string>
#include <vector>

class AudioIO;

// A device input or output as the device lists it.
struct AudioPort {
  int id = -1;  // -1: none
  std::string name;
};

// The abstract audio device: a duplex stream of interleaved float blocks,
// started and stopped as a whole, delivering each block to inputCallback
// (captured samples) and then outputCallback (samples to play) on the
// device's audio thread. Everything else runs on the main thread.
class _AudioSystem {
 public:
  using Callback = std::function<void(float* samples, int frames, int channels)>;

  virtual ~_AudioSystem() = default;

  // Set by the implementation's setup.
  int numInputChannels = 2;
  int numOutputChannels = 2;
  Callback inputCallback = [](float*, int, int) {};
  Callback outputCallback = [](float*, int, int) {};
  // Frames per block asked of the device.
  int bufferSize = 256;
  // Asked sample rate; 0 lets the device choose, and the implementation
  // stores the rate it obtained.
  float sampleRate = 0;

  virtual void setup(int numInputs, int numOutputs) = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() = 0;
  virtual std::vector<AudioPort> getOutputs() = 0;
  virtual std::vector<AudioPort> getInputs() = 0;
  virtual void setInput(AudioPort port);
  virtual void setOutput(AudioPort port);
  virtual AudioPort getInput();
  virtual AudioPort getOutput();
  virtual double getLatency();
  // A running device is stopped, given the value and started again; a stopped
  // one only stores it. Either way it takes effect at the next setup.
  virtual void setSampleRate(float rate);
  virtual void setBufferSize(int frames);
  virtual float getSampleRate();
  virtual int getBufferSize();

  // Points the callbacks at the app's audioIn and audioOut. Call before start;
  // the app must outlive the running device.
  void bindToApp(AudioIO* app);
};
