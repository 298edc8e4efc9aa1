/*
 * Tests AudioUnitBus and AudioUnitBusArray. The standard format describes 32-bit non-interleaved
 * float. setFormat rejects a format the bus cannot take, returns an error for it and tells no
 * observer. An accepted format notifies each observer registered for the "format" key path,
 * passing the bus and that observer's context. BusRecorder keeps every notification so the test
 * can inspect it.
 */
#include "platform/audiounit/AudioUnitBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audiounit/AudioUnitBusArray.h"

namespace {

struct BusRecorder : BusObserver {
  void observeValueForKeyPath(const std::string& keyPath, AudioUnitBus* object,
                              void* context) override {
    calls.push_back({keyPath, object, context});
  }
  struct Call {
    std::string keyPath;
    AudioUnitBus* object;
    void* context;
  };
  std::vector<Call> calls;
};

}  // namespace

TEST(AudioUnitBus, StandardFormatIsNonInterleavedFloat) {
  const AudioStreamBasicDescription d = AudioFormat::standard(44100, 2).streamDescription();
  EXPECT_EQ(d.sampleRate, 44100.0);
  EXPECT_EQ(d.channelsPerFrame, 2u);
  EXPECT_EQ(d.bitsPerChannel, 32u);
  // Non-interleaved means each buffer holds one channel, so a frame is one 4-byte float whatever
  // the channel count.
  EXPECT_EQ(d.bytesPerFrame, 4u);
  EXPECT_EQ(d.formatFlags & AudioFormatFlags::isNonInterleaved, AudioFormatFlags::isNonInterleaved);
  EXPECT_EQ(d.formatFlags & AudioFormatFlags::isFloat, AudioFormatFlags::isFloat);
}

TEST(AudioUnitBus, FormatChangesAreValidatedAndObserved) {
  AudioUnitBus bus(AudioFormat::standard(44100, 2));
  // Channel counts above this maximum are refused, which the three-channel case below relies on.
  bus.setMaximumChannelCount(2);
  BusRecorder recorder;
  int context = 0;
  bus.addObserver(&recorder, "format", &context);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Three channels exceed the maximum; a zero or NaN rate and zero channels are invalid.
  for (const AudioFormat& bad : {AudioFormat::standard(48000, 3), AudioFormat::standard(0, 2),
                                 AudioFormat::standard(nan, 2), AudioFormat::standard(48000, 0)}) {
    AudioUnitError error;
    EXPECT_FALSE(bus.setFormat(bad, &error));
    EXPECT_NE(error.code, 0);
  }
  EXPECT_TRUE(recorder.calls.empty());
  // A refused format leaves the previous one in place.
  EXPECT_EQ(bus.format().sampleRate(), 44100.0);

  ASSERT_TRUE(bus.setFormat(AudioFormat::standard(96000, 1)));
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].keyPath, "format");
  EXPECT_EQ(recorder.calls[0].object, &bus);
  EXPECT_EQ(recorder.calls[0].context, &context);

  bus.removeObserver(&recorder, "format");
  // Once removed, the observer hears nothing more, so the count stays at one.
  bus.setFormat(AudioFormat::standard(48000, 2));
  EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST(AudioUnitBusArray, AnswersNullOutsideTheArray) {
  auto bus = std::make_shared<AudioUnitBus>(AudioFormat::standard(44100, 2));
  AudioUnitBusArray array(AudioUnitBusType::output, {bus});
  EXPECT_EQ(array.count(), 1u);
  EXPECT_EQ(array.at(0), bus.get());
  // An index past the end answers null instead of failing.
  EXPECT_EQ(array.at(1), nullptr);
  EXPECT_EQ(array.busType(), AudioUnitBusType::output);
}
