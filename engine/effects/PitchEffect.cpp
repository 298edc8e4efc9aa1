#include "engine/effects/PitchEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/core/Helpers.h"

namespace {
// Only "more than 9" matters; stopping the count here keeps it from wrapping.
constexpr int kCentredBlocksLimit = 1000;

// stereo[2i + c] = shifted[i] x mix + (1 - mix) x stereo[2i + c] for a mix
// that stays put (the arrays never overlap: the shifted signal has its own
// buffer).
void blendSteady(const float* __restrict shifted, float mix, float* __restrict stereo, size_t frames) {
  const float keep = 1 - mix;
  for (size_t i = 0; i < frames; ++i) {
    const float wet = shifted[i] * mix;
    stereo[2 * i] = wet + keep * stereo[2 * i];
    stereo[2 * i + 1] = wet + keep * stereo[2 * i + 1];
  }
}
}  // namespace

PitchEffect::PitchEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), mono(512) {
  mono.reserve(kMaxChunkFrames);
  startShifter();
}

void PitchEffect::startShifter() {
  shifter.semitones = 0;
  shifter.frameSize = 1024;
  shifter.oversampling = 4;
  FloatBuffer zeros(1024);
  shifter.shiftBuffer(zeros);
  // process runs the shifter with frames of kFrameSize: its restart for that
  // size (about 200 KB cleared and a window computed) is made here rather
  // than in the first block that shifts.
  shifter.prepare(kFrameSize, 4);
}

std::string PitchEffect::getName() { return "PITCH"; }

bool PitchEffect::isBipolar() { return true; }

void PitchEffect::process(FloatBuffer& buffer) { processPiece(buffer, true); }

void PitchEffect::processPiece(FloatBuffer& buffer, bool blockStart) {
  const double d = static_cast<double>(amount()) - 0.5;
  shifter.frameSize = kFrameSize;
  if (std::fabs(d) > 0.04) {
    centredBlocks = 0;
  } else {
    if (blockStart) centredBlocks = std::min(centredBlocks + 1, kCentredBlocksLimit);
    if (mix <= 0) return;
  }
  const float df = static_cast<float>(d);
  shifter.semitones = d > 0 ? mapf(df, 0.04f, 0.5f, 0.0f, 12.0f, true)
                            : mapf(df, -0.04f, -0.5f, 0.0f, -12.0f, true);

  const size_t frames = buffer.size() / 2;
  const bool fadeOut = centredBlocks > 9;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kMaxChunkFrames) {
    const size_t n = std::min(frames - start, static_cast<size_t>(kMaxChunkFrames));
    float* chunk = s + 2 * start;
    mono.setMonoFromStereo(chunk, n);
    shifter.shiftBuffer(mono);
    const float* m = mono.data();
    // Once the fade is over the mix stays put for the whole chunk: the same
    // blend with a constant, which vectorises.
    if (fadeOut ? mix <= 0 : mix >= 1) {
      blendSteady(m, mix, chunk, n);
      continue;
    }
    for (size_t i = 0; i < n; ++i) {
      if (fadeOut) {
        if (mix > 0) mix = std::max(0.0f, mix - 0.0001f);
      } else if (mix < 1) {
        mix = std::min(1.0f, mix + 0.0001f);
      }
      chunk[2 * i] = m[i] * mix + (1 - mix) * chunk[2 * i];
      chunk[2 * i + 1] = m[i] * mix + (1 - mix) * chunk[2 * i + 1];
    }
  }
}

void PitchEffect::prepare() { memorytouch::touchCapacity(mono); }

void PitchEffect::reset() {
  shifter.reset();
  mono.assign(512, 0.0f);  // within the reserve
  mix = 0;
  centredBlocks = 0;
  startShifter();
}
