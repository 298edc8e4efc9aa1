#include "hosts/auv3/EffectRenderBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/Plugin.h"

namespace {

// A position on the host's timeline as a whole sample number; positions that
// are not finite or lie outside the 64-bit range become 0 or the nearest end.
std::int64_t wholeSamples(double time) {
  if (!(time == time)) return 0;
  if (time >= 9.2e18) return INT64_MAX;
  if (time <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(time);
}

// The channel's memory when it holds `frames` samples, else null.
const float* channelSamples(const AudioBufferList& list, std::uint32_t channel,
                            std::uint32_t frames) {
  const AudioBuffer& b = list.buffers[channel];
  if (b.data == nullptr || b.dataByteSize / 4 < frames) return nullptr;
  return static_cast<const float*>(b.data);
}

// Two channels into one interleaved run of 2 x `frames` samples.
void interleave(const float* __restrict left, const float* __restrict right,
                float* __restrict to, std::uint32_t frames) {
  for (std::uint32_t i = 0; i < frames; ++i) {
    to[2 * i] = left[i];
    to[2 * i + 1] = right[i];
  }
}

// An interleaved stereo run of 2 x `frames` samples split into two channels.
void deinterleave(const float* __restrict from, float* __restrict left, float* __restrict right,
                  std::uint32_t frames) {
  for (std::uint32_t i = 0; i < frames; ++i) {
    left[i] = from[2 * i];
    right[i] = from[2 * i + 1];
  }
}

// Every output buffer holds `samples` samples (kept, new ones 0).
void sizeOutputs(std::vector<FloatBuffer>& outputs, size_t samples) {
  if (outputs.empty() || outputs.front().size() == samples) return;
  for (auto& buffer : outputs) buffer.resize(samples);
}

// MidiMessage::toBytes without a heap: short messages are written into
// `scratch`, system-exclusive ones point at the message's own bytes.
size_t midiBytes(const MidiMessage& m, std::uint8_t (&scratch)[3], const std::uint8_t*& bytes) {
  if (m.status == 0xF0) {
    bytes = m.bytes.data();
    return m.bytes.size();
  }
  bytes = scratch;
  const int first = m.status < 0xF0 ? m.status + m.channel - 1 : m.status;
  scratch[0] = static_cast<std::uint8_t>(first & 0xFF);
  switch (m.status) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
      scratch[1] = static_cast<std::uint8_t>(m.note & 0xFF);
      scratch[2] = static_cast<std::uint8_t>(m.value & 0xFF);
      return 3;
    case 0xC0:
    case 0xD0:
      scratch[1] = static_cast<std::uint8_t>(m.value & 0xFF);
      return 2;
    case 0xE0:
    case 0xF2:
      scratch[1] = static_cast<std::uint8_t>(m.value & 0x7F);
      scratch[2] = static_cast<std::uint8_t>((m.value >> 7) & 0x7F);
      return 3;
    default:
      return 1;
  }
}

}  // namespace

EffectRenderBlock::EffectRenderBlock(Plugin* plugin, LumoEffectAU::Blocks& blocks,
                                     BufferedInputBus& inputBus, FloatBuffer& interleavedInput,
                                     std::vector<FloatBuffer>& outputBuffers, bool isInstrument,
                                     MidiMessage& midiIn, int& renderChannels)
    : plugin(plugin),
      blocks(blocks),
      _inputBus(inputBus),
      inputBus(interleavedInput),
      outputBuffers(outputBuffers),
      isInstrument(isInstrument),
      midiIn(midiIn),
      renderChannels(renderChannels) {}

std::int32_t EffectRenderBlock::operator()(std::uint32_t* actionFlags,
                                           const AudioTimeStamp* timestamp,
                                           std::uint32_t frameCount, std::int64_t outputBusNumber,
                                           AudioBufferList* outputData, const RenderEvent* events,
                                           const PullInputBlock& pullInputBlock) const {
  if (timestamp == nullptr || outputData == nullptr ||
      outputData->numberBuffers > AudioBufferList::capacity)
    return AudioUnitStatus::invalidParameter;
  if (outputBusNumber < 0 || static_cast<std::uint64_t>(outputBusNumber) >= outputBuffers.size())
    return AudioUnitStatus::invalidElement;
  const auto bus = static_cast<size_t>(outputBusNumber);

  plugin->renderCalled = true;
  bool pulled = false;
  if (bus == 0) {
    readTransport();
    deliverEvents(events, *timestamp, frameCount);
    std::uint32_t channels = 0;
    if (isInstrument) {
      channels = outputData->numberBuffers;
      const size_t samples = static_cast<size_t>(frameCount) * channels;
      if (inputBus.size() != samples) inputBus.resize(samples);
    } else {
      const std::int32_t status =
          pullInput(actionFlags, timestamp, frameCount, pullInputBlock, channels);
      if (status != AudioUnitStatus::ok) return status;
      pulled = true;
    }
    if (channels != 1 && channels != 2) {
      // The plug-in renders nothing for such a layout: the host gets
      // silence and an error, never an earlier block's audio.
      silenceOutput(frameCount, *outputData);
      return AudioUnitStatus::formatNotSupported;
    }
    sizeOutputs(outputBuffers, static_cast<size_t>(frameCount) * channels);
    plugin->process(inputBus, outputBuffers[0], static_cast<int>(channels));
    renderChannels = static_cast<int>(channels);
    sendMidiOutput(*timestamp);
  }
  return copyOut(frameCount, bus, *outputData, pulled);
}

void EffectRenderBlock::readTransport() const {
  if (blocks.transportState) {
    std::uint32_t flags = 0;
    if (blocks.transportState(&flags, nullptr, nullptr, nullptr)) {
      const bool playing = (flags & TransportStateFlags::moving) != 0;
      if (playing != plugin->playing) {
        plugin->playing = playing;
        plugin->playStateChanged();
      }
    }
  }
  if (blocks.musicalContext) {
    double tempo = 0, beatPosition = 0;
    if (blocks.musicalContext(&tempo, nullptr, nullptr, &beatPosition, nullptr, nullptr)) {
      plugin->tempo = tempo;
      plugin->beatPosition = beatPosition;
    }
  }
}

void EffectRenderBlock::deliverEvents(const RenderEvent* events, const AudioTimeStamp& timestamp,
                                      std::uint32_t frameCount) const {
  for (const RenderEvent* e = events; e != nullptr; e = e->head.next) {
    switch (e->head.eventType) {
      case RenderEventType::midi:
      case RenderEventType::midiSysEx: {
        // An event before the block starts plays at its start, one past its
        // end at its last frame: the plug-in always gets an offset inside.
        const double distance = static_cast<double>(e->head.eventSampleTime) - timestamp.sampleTime;
        std::uint32_t offset = 0;
        if (distance > 0 && frameCount > 0)
          offset = distance < static_cast<double>(frameCount) ? static_cast<std::uint32_t>(distance)
                                                                : frameCount - 1;
        const int length = std::min<int>(e->midi.length, sizeof e->midi.data);
        midiIn.note = 0;
        midiIn.value = 0;
        midiIn.setFromBytes(e->midi.data, length);
        plugin->midiReceived(midiIn, static_cast<int>(offset));
        break;
      }
      case RenderEventType::parameter:
      case RenderEventType::parameterRamp:
        // A ramp takes its end value at the start of the block.
        // An address the plug-in does not have is refused, and the value is
        // checked as the tree's writes are.
        {
          float value = e->parameter.value;
          if (LumoEffectAU::hostParameterValue(*plugin, e->parameter.parameterAddress, value))
            plugin->setParameter(static_cast<unsigned>(e->parameter.parameterAddress), value);
        }
        break;
      default:
        break;
    }
  }
}

std::int32_t EffectRenderBlock::pullInput(std::uint32_t* actionFlags,
                                          const AudioTimeStamp* timestamp,
                                          std::uint32_t frameCount,
                                          const PullInputBlock& pullInputBlock,
                                          std::uint32_t& channels) const {
  const std::int32_t status =
      _inputBus.pullFromHost(actionFlags, timestamp, frameCount, 0, pullInputBlock);
  if (status != AudioUnitStatus::ok) return status;
  const AudioBufferList& list = *_inputBus.mutableAudioBufferList;
  // The host may have rewritten the list; a count past its room is not read.
  channels = std::min(list.numberBuffers, AudioBufferList::capacity);
  const size_t samples = static_cast<size_t>(frameCount) * channels;
  if (inputBus.size() != samples) inputBus.resize(samples);
  float* in = inputBus.data();
  // A channel the host left without enough memory enters as silence.
  if (channels == 2) {
    const float* left = channelSamples(list, 0, frameCount);
    const float* right = channelSamples(list, 1, frameCount);
    if (left && right) {
      interleave(left, right, in, frameCount);
    } else {
      for (std::uint32_t i = 0; i < frameCount; ++i) {
        in[2 * i] = left ? left[i] : 0.0f;
        in[2 * i + 1] = right ? right[i] : 0.0f;
      }
    }
  } else if (channels == 1) {
    const float* mono = channelSamples(list, 0, frameCount);
    if (mono)
      std::memcpy(in, mono, static_cast<size_t>(frameCount) * sizeof(float));
    else
      std::fill(inputBus.begin(), inputBus.end(), 0.0f);
  }
  return AudioUnitStatus::ok;
}

void EffectRenderBlock::sendMidiOutput(const AudioTimeStamp& timestamp) const {
  if (plugin->getNumMidiOutputs() < 1 || !blocks.midiOut) return;
  for (const MidiOutEvent& event : plugin->midiOutQueue) {
    std::uint8_t scratch[3];
    const std::uint8_t* bytes = nullptr;
    const size_t length = midiBytes(event.message, scratch, bytes);
    blocks.midiOut(wholeSamples(timestamp.sampleTime + event.frameOffset), event.cable, length,
                   bytes);
  }
  plugin->midiOutQueue.clear();
}

void EffectRenderBlock::silenceOutput(std::uint32_t frameCount, AudioBufferList& outputData) const {
  for (std::uint32_t k = 0; k < outputData.numberBuffers; ++k) {
    auto* out = static_cast<float*>(outputData.buffers[k].data);
    if (out == nullptr) continue;
    std::fill(out, out + std::min(frameCount, outputData.buffers[k].dataByteSize / 4), 0.0f);
  }
}

std::int32_t EffectRenderBlock::copyOut(std::uint32_t frameCount, size_t bus,
                                        AudioBufferList& outputData, bool pulled) const {
  const std::uint32_t count = outputData.numberBuffers;
  if (count == 0) return AudioUnitStatus::ok;
  if (outputData.buffers[0].data == nullptr) {
    // The host asks for memory: the result goes in place into the pulled
    // input, or, with nothing pulled in this call, into the pull buffer.
    const AudioBufferList* lend =
        pulled ? _inputBus.mutableAudioBufferList : _inputBus.originalAudioBufferList;
    if (lend == nullptr || lend->numberBuffers < count) return AudioUnitStatus::invalidParameter;
    for (std::uint32_t k = 0; k < count; ++k) {
      if (lend->buffers[k].dataByteSize / 4 < frameCount) return AudioUnitStatus::invalidParameter;
      outputData.buffers[k].data = lend->buffers[k].data;
      outputData.buffers[k].dataByteSize = frameCount * 4;
    }
  }
  // The result is interleaved with the channel count of the last block;
  // output buffer k takes its channel k (a mono result fills every buffer).
  const FloatBuffer& result = outputBuffers[bus];
  const size_t stride = static_cast<size_t>(std::max(renderChannels, 1));
  // The common case, a stereo result into two buffers that take it whole:
  // one pass over the result.
  if (count == 2 && stride == 2 && outputData.buffers[0].data != nullptr &&
      outputData.buffers[1].data != nullptr &&
      outputData.buffers[0].dataByteSize / 4 >= frameCount &&
      outputData.buffers[1].dataByteSize / 4 >= frameCount &&
      result.size() >= static_cast<size_t>(frameCount) * 2 &&
      outputData.buffers[0].data != outputData.buffers[1].data) {
    deinterleave(result.data(), static_cast<float*>(outputData.buffers[0].data),
                 static_cast<float*>(outputData.buffers[1].data), frameCount);
    return AudioUnitStatus::ok;
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    auto* out = static_cast<float*>(outputData.buffers[k].data);
    if (out == nullptr) continue;
    const std::uint32_t frames = std::min(frameCount, outputData.buffers[k].dataByteSize / 4);
    const size_t channel = std::min<size_t>(k, stride - 1);
    // The frames the result holds, then zeros for the ones it does not.
    const size_t held =
        result.size() > channel ? (result.size() - channel + stride - 1) / stride : 0;
    const std::uint32_t copied = static_cast<std::uint32_t>(std::min<size_t>(frames, held));
    const float* from = result.data() + channel;
    for (std::uint32_t i = 0; i < copied; ++i) out[i] = from[i * stride];
    std::fill(out + copied, out + frames, 0.0f);
  }
  return AudioUnitStatus::ok;
}
