#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audiounit/AudioFormat.h"
#include "platform/audiounit/AudioUnitTypes.h"

class AudioUnitBus;

// Told when an observed property of a bus changes ("format" is the only one).
class BusObserver {
 public:
  virtual ~BusObserver() = default;
  virtual void observeValueForKeyPath(const std::string& keyPath, AudioUnitBus* object,
                                      void* context) = 0;
};

// One input or output connection point of an audio unit: its stream format,
// a name and the most channels it accepts. Main thread.
class AudioUnitBus {
 public:
  explicit AudioUnitBus(const AudioFormat& format);
  AudioUnitBus(const AudioUnitBus&) = delete;
  AudioUnitBus& operator=(const AudioUnitBus&) = delete;

  const AudioFormat& format() const { return format_; }
  // The host's choice of format. Refused (false, `error` filled when given)
  // when the format is not valid or has more channels than the bus accepts;
  // otherwise every "format" observer is told.
  bool setFormat(const AudioFormat& format, AudioUnitError* error = nullptr);

  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  std::uint32_t maximumChannelCount() const { return maximumChannelCount_; }
  void setMaximumChannelCount(std::uint32_t count) { maximumChannelCount_ = count; }

  // The observer must be removed before it goes away.
  void addObserver(BusObserver* observer, const std::string& keyPath, void* context);
  void removeObserver(BusObserver* observer, const std::string& keyPath);

 private:
  struct Observation {
    BusObserver* observer;
    std::string keyPath;
    void* context;
  };

  AudioFormat format_;
  std::string name_;
  std::uint32_t maximumChannelCount_ = AudioBufferList::capacity;
  std::vector<Observation> observations_;
};
