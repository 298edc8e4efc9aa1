#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/FloatBuffer.h"
#include "framework/core/MidiMessage.h"
#include "hosts/auv3/BufferedInputBus.h"
#include "hosts/auv3/LumoEffectAU.h"

class Plugin;

// The render function LumoEffectAU hands its host: per call it tells the
// plug-in about rendering, transport, tempo and beat position, delivers the
// block's MIDI and parameter events, pulls and interleaves the input, runs
// Plugin::process, sends the plug-in's MIDI output and splits the
// interleaved result into the host's buffers.
//
// Render thread only. Refers to the unit's buffers, which the unit keeps for
// its life; within maximumFramesToRender frames and 8 channels it allocates
// nothing, and it never locks, logs or throws. Everything from the host
// (lists, events, counts) is checked before use.
class EffectRenderBlock {
 public:
  EffectRenderBlock(Plugin* plugin, LumoEffectAU::Blocks& blocks, BufferedInputBus& inputBus,
                    FloatBuffer& interleavedInput, std::vector<FloatBuffer>& outputBuffers,
                    bool isInstrument, MidiMessage& midiIn, int& renderChannels);

  std::int32_t operator()(std::uint32_t* actionFlags, const AudioTimeStamp* timestamp,
                          std::uint32_t frameCount, std::int64_t outputBusNumber,
                          AudioBufferList* outputData, const RenderEvent* events,
                          const PullInputBlock& pullInputBlock) const;

 private:
  void readTransport() const;
  void deliverEvents(const RenderEvent* events, const AudioTimeStamp& timestamp,
                     std::uint32_t frameCount) const;
  // The effect path's input: pulled, then interleaved into `inputBus`.
  std::int32_t pullInput(std::uint32_t* actionFlags, const AudioTimeStamp* timestamp,
                         std::uint32_t frameCount, const PullInputBlock& pullInputBlock,
                         std::uint32_t& channels) const;
  void sendMidiOutput(const AudioTimeStamp& timestamp) const;
  // Zeros into every output buffer that has memory.
  void silenceOutput(std::uint32_t frameCount, AudioBufferList& outputData) const;
  std::int32_t copyOut(std::uint32_t frameCount, std::size_t bus, AudioBufferList& outputData,
                       bool pulled) const;

  Plugin* plugin;
  LumoEffectAU::Blocks& blocks;
  BufferedInputBus& _inputBus;
  FloatBuffer& inputBus;
  std::vector<FloatBuffer>& outputBuffers;
  bool isInstrument;
  MidiMessage& midiIn;
  int& renderChannels;
};
