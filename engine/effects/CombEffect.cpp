#include "engine/effects/CombEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/effects/DspUtil.h"
#include "engine/effects/Vec4.h"
#include "framework/core/Helpers.h"

CombEffect::CombEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CombEffect::getName() { return "COMB"; }

namespace {

// One frame of one channel's line at read position p (already wrapped by the
// caller's readAt): the interpolated read, the write and the output.
struct Read {
  int i, j;
  float f;
};

inline Read readAt(float p, int n) {
  p = dsp::wrapPosition(p, n);
  int i = static_cast<int>(p);
  if (i >= n) i = n - 1;
  int j = i + 1;
  if (j >= n) j -= n;
  return {i, j, p - static_cast<float>(i)};
}


using vec4::load4;
using vec4::store4;
using vec4::v4f;
using vec4::v4i;
using vec4::cleanFeedback4;

// The settled line with a delay of d whole samples (at least 4) over frames
// of the interleaved block s, writing from wp + 1 on: the read falls on one
// sample, which is the interpolated read exactly (the buffer holds no -0 and
// nothing non-finite). Returns the last write position.
int runWhole(float* bl, float* br, int kSize, float* s, size_t frames, int wp, int d, float w,
             float g, float fb) {
  const v4f w4 = {w, w, w, w}, g4 = {g, g, g, g}, fb4 = {fb, fb, fb, fb};
  size_t i = 0;
  while (i < frames) {
    int w0 = wp + 1;
    if (w0 >= kSize) w0 = 0;
    int r0 = w0 - d;
    if (r0 < 0) r0 += kSize;
    const int run = static_cast<int>(
        std::min<size_t>(frames - i, static_cast<size_t>(std::min(kSize - w0, kSize - r0))));
    float* const x = s + 2 * i;
    int k = 0;
    // Four frames at a time: what they read was written at least 4 frames
    // earlier.
    for (; k + 4 <= run; k += 4) {
      const v4f a = load4(x + 2 * k), b = load4(x + 2 * k + 4);
      const v4f xl = __builtin_shufflevector(a, b, 0, 2, 4, 6);
      const v4f xr = __builtin_shufflevector(a, b, 1, 3, 5, 7);
      const v4f yl = load4(bl + r0 + k), yr = load4(br + r0 + k);
      store4(bl + w0 + k, cleanFeedback4(xl + fb4 * yl));
      store4(br + w0 + k, cleanFeedback4(xr + fb4 * yr));
      const v4f ol = g4 * (xl + w4 * (yl - xl));
      const v4f orr = g4 * (xr + w4 * (yr - xr));
      store4(x + 2 * k, __builtin_shufflevector(ol, orr, 0, 4, 1, 5));
      store4(x + 2 * k + 4, __builtin_shufflevector(ol, orr, 2, 6, 3, 7));
    }
    for (; k < run; ++k) {
      const float xl = x[2 * k], xr = x[2 * k + 1];
      const float yl = bl[r0 + k], yr = br[r0 + k];
      bl[w0 + k] = dsp::cleanFeedback(xl + fb * yl);
      br[w0 + k] = dsp::cleanFeedback(xr + fb * yr);
      x[2 * k] = g * (xl + w * (yl - xl));
      x[2 * k + 1] = g * (xr + w * (yr - xr));
    }
    wp = w0 + run - 1;
    i += static_cast<size_t>(run);
  }
  return wp;
}

inline float line(float* b, const Read& r, int wp, float x, float w, float g, float fb) {
  // As dsp::readInterpolated, with the position shared by both channels.
  const float y = b[r.i] * (1.0f - r.f) + b[r.j] * r.f;
  b[wp] = dsp::cleanFeedback(x + fb * y);
  return g * (x + w * (y - x));
}

}  // namespace

void CombEffect::run(float* s, size_t frames) {
  // Faded out and staying so: every frame would pass unchanged.
  if (wet == 0.0f && wetTarget == 0.0f) return;
  float w = wet, g = gain, fb = feedback, sd = smoothedDelay, rp = readPosition;
  int wp = writePosition;
  const float wt = wetTarget, gt = gainTarget, ft = feedbackTarget;
  const float gl = glide, omg = oneMinusGlide;
  const float target = static_cast<float>(targetDelay);
  float* const bl = left.data();
  float* const br = right.data();
  // One frame of both lines at the current levels and delay.
  auto frame = [&](size_t i) {
    if (++wp >= kSize) wp = 0;
    rp = static_cast<float>(wp) - sd;
    if (rp < 0.0f) rp += static_cast<float>(kSize);
    const Read r = readAt(rp, kSize);
    s[2 * i] = line(bl, r, wp, s[2 * i], w, g, fb);
    s[2 * i + 1] = line(br, r, wp, s[2 * i + 1], w, g, fb);
  };
  size_t i = 0;
  // The levels and the delay glide frame by frame until none of them moves
  // any more (the targets are fixed for the block); from there on they are
  // constants and the frames share only their positions.
  for (; i < frames; ++i) {
    float nw = static_cast<float>(0.99 * w + 0.01 * wt);
    if (nw < 1e-9f) nw = 0.0f;
    if (nw < 0.002f) {
      const bool settled = nw == w;
      w = nw;
      if (settled) {
        i = frames;  // every frame from here on passes unchanged
        break;
      }
      continue;
    }
    const float ng = static_cast<float>(0.99 * g + 0.01 * gt);
    const float nfb = static_cast<float>(0.99 * fb + 0.01 * ft);
    const float nsd = dsp::glideOn(sd, gl * sd + omg * target, target);
    if (nw == w && ng == g && nfb == fb && nsd == sd) break;
    w = nw;
    g = ng;
    fb = nfb;
    sd = nsd;
    frame(i);
  }
  // Settled on a whole number of samples (where every whole target leaves
  // the glide), the read position has no fraction.
  if (i < frames && sd == std::floor(sd) && sd >= 4.0f && sd < static_cast<float>(kSize)) {
    wp = runWhole(bl, br, kSize, s + 2 * i, frames - i, wp, static_cast<int>(sd), w, g, fb);
    rp = static_cast<float>(wp) - sd;
    if (rp < 0.0f) rp += static_cast<float>(kSize);
    i = frames;
  }
  for (; i < frames; ++i) frame(i);
  wet = w;
  gain = g;
  feedback = fb;
  smoothedDelay = sd;
  readPosition = rp;
  writePosition = wp;
}

void CombEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f) {
    gainTarget = 1.0f;
    wetTarget = 0.0f;
    feedbackTarget = 0.0f;
  } else {
    const int target = static_cast<int>(mapf(a, 0.0f, 1.0f, 20.0f, 2000.0f));
    targetDelay = target;
    wetTarget = 0.6f;
    feedbackTarget = 0.96f;
    gainTarget = 0.7f;
    if (!wasOn) smoothedDelay = static_cast<float>(target);
  }
  run(buffer.data(), buffer.size() / 2);
  wasOn = a > 0.0f;
}

void CombEffect::prepare() {
  memorytouch::touchPages(left.data(), left.size() * sizeof(float));
  memorytouch::touchPages(right.data(), right.size() * sizeof(float));
}

void CombEffect::reset() {
  const CombEffect fresh(*settings, index);
  *this = fresh;
}
