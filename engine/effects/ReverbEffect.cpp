/*
 * Applies the reverb model in place, setting its wet, dry and room from the amount once per block.
 * A block's first piece glides the mix toward the amount and resends settings only on a change.
 * Below a mix of 0.001 the model is muted once and the buffer passes untouched.
 */
#include "engine/effects/ReverbEffect.h"

#include "framework/core/Helpers.h"

ReverbEffect::ReverbEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {
  start();
}

void ReverbEffect::start() {
  model.setdry(0.5f);
  model.setwet(0.0f);
  model.setwidth(1.0f);
  model.setdamp(0.5f);
  model.setroomsize(0.5f);
  FloatBuffer silence(64);
  model.processInPlaceStereoInterleaved(silence);
}

std::string ReverbEffect::getName() { return "REVERB"; }

void ReverbEffect::process(FloatBuffer& buffer) { processPiece(buffer, true); }

void ReverbEffect::processPiece(FloatBuffer& buffer, bool blockStart) {
  if (blockStart) startBlock();
  if (mix < 0.001f) return;
  model.processInPlaceStereoInterleaved(buffer);
}

void ReverbEffect::startBlock() {
  const float a = amount();
  float v = 0;
  if (a > 0) {
    v = a;
    muted = false;
  }
  mix = static_cast<float>(0.8 * mix + 0.2 * v);
  // Example: mix 0.2 gives w = 1 - 0.64 = 0.36, and mix 1 gives w = 1.
  const float w = 1 - (mix - 1) * (mix - 1);
  // The model recomputes its coefficients on every set: only on a change.
  if (w != setWet || v != setRoom) {
    model.setwet(w * 0.4f);
    model.setdry(clampf((1 - w) * 0.5f, 0.25f, 0.5f));
    model.setroomsize(v * 0.99f);
    setWet = w;
    setRoom = v;
  }
  if (mix < 0.001f && !muted) {
    model.mute();
    muted = true;
  }
}

void ReverbEffect::reset() {
  model.reset();
  mix = 0;
  muted = false;
  // NaN compares unequal to any value, so the next block sends the model its settings again.
  setWet = setRoom = NAN;
  start();
}
