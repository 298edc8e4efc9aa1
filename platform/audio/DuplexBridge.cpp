/*
 * The capture thread pushes interleaved input into a ring. The playback thread splits each request
 * into blocks, pulls one block of input per block and runs the cycle on it, so input latency stays
 * bounded.
 */
#include "platform/audio/DuplexBridge.h"

#include <algorithm>
#include <utility>

#include "platform/audio/DenormalGuard.h"

namespace {
constexpr int kRingBlocks = 8;  // capacity of the ring, in blocks
constexpr int kKeepBlocks = 3;  // most input kept waiting, in blocks
}  // namespace

DuplexBridge::DuplexBridge(int inputChannels, int outputChannels, int maxFrames, AudioDevice::Cycle cycle)
    : in_(std::max(inputChannels, 0)),
      out_(std::max(outputChannels, 1)),
      maxFrames_(std::max(maxFrames, 1)),
      cycle_(std::move(cycle)),
      ring_(static_cast<size_t>(std::max(in_, 1)) * maxFrames_ * kRingBlocks),
      block_(static_cast<size_t>(std::max(in_, 1)) * maxFrames_, 0.0f) {}

void DuplexBridge::capture(const float* samples, int frames) {
  DenormalGuard denormals;
  if (in_ == 0 || frames <= 0) return;
  ring_.write(samples, static_cast<size_t>(frames) * in_);
}

void DuplexBridge::playback(float* out, int frames) {
  DenormalGuard denormals;
  while (frames > 0) {
    // Large requests are cut into chunks: 1000 frames with maxFrames 256 run the cycle on 256,
    // 256, 256 and 232.
    const int n = std::min(frames, maxFrames_);
    const size_t wanted = static_cast<size_t>(n) * in_;
    if (in_ > 0) {
      // Input older than three blocks is dropped first. With 2 channels and 256 frames, at most
      // 1536 samples stay queued.
      ring_.discardDownTo(static_cast<size_t>(in_) * maxFrames_ * kKeepBlocks);
      const size_t got = ring_.read(block_.data(), wanted);
      // Any shortfall is zero-filled. With no input channels, block_ keeps its initial zeros, so
      // the cycle always sees silence.
      std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.begin() + static_cast<std::ptrdiff_t>(wanted), 0.0f);
    }
    if (cycle_) {
      cycle_(block_.data(), out, n);
    } else {
      std::fill(out, out + static_cast<size_t>(n) * out_, 0.0f);
    }
    out += static_cast<size_t>(n) * out_;
    frames -= n;
  }
}

void DuplexBridge::reset() { ring_.discardDownTo(0); }
