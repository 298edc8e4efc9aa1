#pragma once

#include <memory>
#include <string>
#include <vector>

class AudioDevice;

// How the program uses the sound card: its category and options, the rate
// and block length it prefers, and what inputs and outputs exist. One per
// process; the I/O unit opens the session's device. Main thread. Calls that
// can fail answer an error text, empty on success.
class AudioSession {
 public:
  enum class Category { Playback, PlayAndRecord };
  static constexpr unsigned optionMixWithOthers = 0x1;
  static constexpr unsigned optionDefaultToSpeaker = 0x8;

  struct ChannelDescription {
    std::string channelName;
    unsigned long channelNumber = 0;
    unsigned channelLabel = 0;
  };
  struct PortDescription {
    std::string portName;
    std::vector<ChannelDescription> channels;
  };

  static AudioSession& shared();

  std::string setCategory(Category category, unsigned options);
  std::string setActive(bool active);
  // 0 takes the device's own rate; otherwise 8000 to 192000 Hz.
  std::string setPreferredSampleRate(double rate);
  // Seconds; the block becomes that many frames at the session's rate,
  // within 32 to 4096.
  std::string setPreferredIOBufferDuration(double seconds);

  Category category() const { return category_; }
  unsigned categoryOptions() const { return options_; }
  bool isActive() const { return active_; }
  // The rate the device runs at: the preferred one, else 48000 Hz.
  double sampleRate() const { return preferredRate_ > 0 ? preferredRate_ : kDeviceRate; }
  // Frames per block.
  int ioBufferFrames() const { return frames_; }
  std::vector<std::string> outputDataSources();
  std::vector<PortDescription> availableInputs();

  // The device behind the session: SDL's sound card unless one was set
  // (tests set a manual device).
  void setDevice(std::shared_ptr<AudioDevice> device);
  std::shared_ptr<AudioDevice> device();
  // Back to the defaults and the SDL device (tests).
  void reset();

  static constexpr double kDeviceRate = 48000;

 private:
  Category category_ = Category::Playback;
  unsigned options_ = 0;
  bool active_ = false;
  double preferredRate_ = 0;
  int frames_ = 256;
  std::shared_ptr<AudioDevice> device_;
};
