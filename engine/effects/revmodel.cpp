#include "engine/effects/revmodel.h"

revmodel::revmodel() {
  float* next = storage.data();
  for (int i = 0; i < kNumCombs; ++i) {
    combL[i].setbuffer(next, kCombLengths[i]);
    next += kCombLengths[i];
    combR[i].setbuffer(next, kCombLengths[i] + kStereoSpread);
    next += kCombLengths[i] + kStereoSpread;
  }
  for (int i = 0; i < kNumAllpasses; ++i) {
    allpassL[i].setbuffer(next, kAllpassLengths[i]);
    next += kAllpassLengths[i];
    allpassR[i].setbuffer(next, kAllpassLengths[i] + kStereoSpread);
    next += kAllpassLengths[i] + kStereoSpread;
    allpassL[i].setfeedback(0.5f);
    allpassR[i].setfeedback(0.5f);
  }
  setwet(1.0f / 3.0f);
  setroomsize(0.5f);
  setdry(0.0f);
  setdamp(0.5f);
  setwidth(1.0f);
  // The current levels start on their targets.
  wet1 = wet1Target;
  wet2 = wet2Target;
  dry = dryTarget;
  mute();
}

void revmodel::setwet(float v) {
  wet = 3.0f * v;
  update();
}

void revmodel::setroomsize(float v) {
  roomsize = 0.28f * v + 0.7f;
  update();
}

void revmodel::setdry(float v) { dryTarget = 2.0f * v; }

void revmodel::setdamp(float v) {
  damp = 0.4f * v;
  update();
}

void revmodel::setwidth(float v) {
  width = v;
  update();
}

void revmodel::update() {
  wet1Target = wet * (width / 2 + 0.5f);
  wet2Target = wet * ((1 - width) / 2);
  roomsize1 = roomsize;
  damp1 = damp;
  gain = 0.015f;
  for (int i = 0; i < kNumCombs; ++i) {
    combL[i].setfeedback(roomsize1);
    combR[i].setfeedback(roomsize1);
    combL[i].setdamp(damp1);
    combR[i].setdamp(damp1);
  }
}

void revmodel::mute() {
  for (int i = 0; i < kNumCombs; ++i) {
    combL[i].mute();
    combR[i].mute();
  }
  for (int i = 0; i < kNumAllpasses; ++i) {
    allpassL[i].mute();
    allpassR[i].mute();
  }
}

void revmodel::processInPlaceStereoInterleaved(FloatBuffer& buffer) {
  if (buffer.size() < 2) return;
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t f = 0; f < frames; ++f) {
    wet1 = static_cast<float>(0.95 * wet1 + 0.05 * wet1Target);
    wet2 = static_cast<float>(0.95 * wet2 + 0.05 * wet2Target);
    dry = static_cast<float>(0.95 * dry + 0.05 * dryTarget);

    const float inL = s[2 * f];
    const float inR = s[2 * f + 1];
    const float input = (inL + inR) * gain;
    float accL = 0;
    float accR = 0;
    for (int i = 0; i < kNumCombs; ++i) {
      accL += combL[i].process(input);
      accR += combR[i].process(input);
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      accL = allpassL[i].process(accL);
      accR = allpassR[i].process(accR);
    }
    s[2 * f] = accL * wet1 + accR * wet2 + inL * dry;
    s[2 * f + 1] = accR * wet1 + accL * wet2 + inR * dry;
  }
}
