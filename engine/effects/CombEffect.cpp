#include "engine/effects/CombEffect.h"

#include "engine/effects/DspUtil.h"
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
    if (++wp >= kSize) wp = 0;
    rp = static_cast<float>(wp) - sd;
    if (rp < 0.0f) rp += static_cast<float>(kSize);
    const Read r = readAt(rp, kSize);
    s[2 * i] = line(bl, r, wp, s[2 * i], w, g, fb);
    s[2 * i + 1] = line(br, r, wp, s[2 * i + 1], w, g, fb);
  }
  for (; i < frames; ++i) {
    if (++wp >= kSize) wp = 0;
    rp = static_cast<float>(wp) - sd;
    if (rp < 0.0f) rp += static_cast<float>(kSize);
    const Read r = readAt(rp, kSize);
    s[2 * i] = line(bl, r, wp, s[2 * i], w, g, fb);
    s[2 * i + 1] = line(br, r, wp, s[2 * i + 1], w, g, fb);
  }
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
