#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Plain records a plug-in host and an audio unit exchange: component codes,
// sample buffers, time stamps, statuses, render events and the host's blocks.

// A four-character code such as 'aufx', packed big-endian into 32 bits.
constexpr std::uint32_t fourCharCode(const char (&text)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}
std::string fourCharText(std::uint32_t code);

// Identifies a component: its type ('aufx' effect, 'aumf' music effect,
// 'aumu' instrument...), subtype and maker.
struct AudioComponentDescription {
  std::uint32_t componentType = 0;
  std::uint32_t componentSubType = 0;
  std::uint32_t componentManufacturer = 0;
  std::uint32_t componentFlags = 0;
  std::uint32_t componentFlagsMask = 0;
};

// Statuses a unit answers; 0 is success.
namespace AudioUnitStatus {
constexpr std::int32_t ok = 0;
constexpr std::int32_t invalidParameter = -50;
constexpr std::int32_t uninitialized = -10867;
constexpr std::int32_t formatNotSupported = -10868;
constexpr std::int32_t tooManyFramesToProcess = -10874;
constexpr std::int32_t failedInitialization = -10875;
constexpr std::int32_t noConnection = -10876;
constexpr std::int32_t invalidElement = -10877;
constexpr std::int32_t invalidFilePath = -10870;
}  // namespace AudioUnitStatus

// What a failing call reports through its optional error pointer.
struct AudioUnitError {
  std::int32_t code = 0;
  std::string message;
};

// One channel of non-interleaved float samples (or several interleaved ones).
struct AudioBuffer {
  std::uint32_t numberChannels = 1;
  std::uint32_t dataByteSize = 0;
  void* data = nullptr;
};

// A list of buffers, one per channel for non-interleaved audio. Holds at most
// `capacity` buffers; a host that claims more hands over a broken list.
struct AudioBufferList {
  static constexpr std::uint32_t capacity = 8;
  std::uint32_t numberBuffers = 0;
  AudioBuffer buffers[capacity];
};

// Position of a block's first sample on the host's timeline.
struct AudioTimeStamp {
  double sampleTime = 0;
  std::uint64_t hostTime = 0;
  std::uint32_t flags = 1;  // bit 0: sampleTime is valid
};

// The description of a linear-PCM stream.
struct AudioStreamBasicDescription {
  double sampleRate = 0;
  std::uint32_t formatID = 0;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
};

namespace AudioFormatFlags {
constexpr std::uint32_t isFloat = 1u << 0;
constexpr std::uint32_t isPacked = 1u << 3;
constexpr std::uint32_t isNonInterleaved = 1u << 5;
}  // namespace AudioFormatFlags

// Flags of a host parameter.
namespace ParameterFlags {
constexpr std::uint32_t canRamp = 1u << 25;
constexpr std::uint32_t isReadable = 1u << 30;
constexpr std::uint32_t isWritable = 1u << 31;
}  // namespace ParameterFlags

// Render events: a singly linked list the host hands to each render call,
// sorted by sample time. The type byte is kept raw, so types this unit does
// not know pass through as what they are.
namespace RenderEventType {
constexpr std::uint8_t parameter = 1;
constexpr std::uint8_t parameterRamp = 2;
constexpr std::uint8_t midi = 8;
constexpr std::uint8_t midiSysEx = 9;
}  // namespace RenderEventType

union RenderEvent;

struct RenderEventHeader {
  const RenderEvent* next = nullptr;
  std::int64_t eventSampleTime = 0;  // on the time stamps' timeline
  std::uint8_t eventType = 0;
};

struct ParameterEvent {
  const RenderEvent* next = nullptr;
  std::int64_t eventSampleTime = 0;
  std::uint8_t eventType = RenderEventType::parameter;
  std::uint32_t rampDurationSampleFrames = 0;
  std::uint64_t parameterAddress = 0;
  float value = 0;
};

// Up to three MIDI bytes; a longer system-exclusive message arrives as
// several events.
struct MidiEvent {
  const RenderEvent* next = nullptr;
  std::int64_t eventSampleTime = 0;
  std::uint8_t eventType = RenderEventType::midi;
  std::uint16_t length = 0;  // bytes used in data, at most 3
  std::uint8_t cable = 0;
  std::uint8_t data[3] = {0, 0, 0};
};

union RenderEvent {
  RenderEventHeader head;
  ParameterEvent parameter;
  MidiEvent midi;
  RenderEvent() : head() {}
};

// Transport state bits.
namespace TransportStateFlags {
constexpr std::uint32_t changed = 1u << 0;
constexpr std::uint32_t moving = 1u << 1;
constexpr std::uint32_t recording = 1u << 2;
constexpr std::uint32_t cycling = 1u << 3;
}  // namespace TransportStateFlags

// Host blocks; each pointer argument may be null when the caller does not
// want that value. They run on the render thread and must not allocate.
using MusicalContextBlock = std::function<bool(
    double* currentTempo, double* timeSignatureNumerator, std::int64_t* timeSignatureDenominator,
    double* currentBeatPosition, std::int64_t* sampleOffsetToNextBeat,
    double* currentMeasureDownbeatPosition)>;
using TransportStateBlock = std::function<bool(std::uint32_t* transportStateFlags,
                                               double* currentSamplePosition,
                                               double* cycleStartBeatPosition,
                                               double* cycleEndBeatPosition)>;
using MidiOutputEventBlock = std::function<std::int32_t(
    std::int64_t eventSampleTime, std::uint8_t cable, std::size_t length, const std::uint8_t* bytes)>;
// The host fills `inputData` with `frameCount` frames of input bus `inputBusNumber`.
using PullInputBlock =
    std::function<std::int32_t(std::uint32_t* actionFlags, const AudioTimeStamp* timestamp,
                               std::uint32_t frameCount, std::int64_t inputBusNumber,
                               AudioBufferList* inputData)>;
// One render call. `pullInputBlock` may be empty (an instrument has no input).
using RenderBlock = std::function<std::int32_t(
    std::uint32_t* actionFlags, const AudioTimeStamp* timestamp, std::uint32_t frameCount,
    std::int64_t outputBusNumber, AudioBufferList* outputData,
    const RenderEvent* realtimeEventListHead, const PullInputBlock& pullInputBlock)>;
