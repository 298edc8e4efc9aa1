#pragma once

#include <cstdint>
#include <cstring>

// Replaces a float whose exponent bits are all zero (zero or subnormal) or
// all one (infinite or NaN) by 0, so that neither denormal arithmetic nor a
// stray non-finite sample can live on in a feedback loop.
inline float undenormalise(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // One unsigned comparison: exponent - 1 (wrapping) below 0xfe means 1..0xfe.
  const std::uint32_t exponent = bits & 0x7f800000u;
  return exponent - 0x00800000u < 0x7f000000u ? v : 0.0f;
}

// A feedback comb filter with a one-pole low-pass in its loop. The delay
// storage belongs to the owner (the reverb model); the comb only indexes it.
class comb {
 public:
  comb();

  void setbuffer(float* storage, int size);
  // Clears the filter state and every sample of the storage.
  void mute();
  // d weights the previous filter state, 1 - d the new output.
  void setdamp(float d);
  void setfeedback(float f);

  // One sample: returns the delayed sample and writes input + filtered
  // feedback in its place.
  inline float process(float input) {
    const float output = undenormalise(buffer[bufidx]);
    filterstore = undenormalise(output * damp2 + filterstore * damp1);
    buffer[bufidx] = input + filterstore * feedback;
    if (++bufidx >= bufsize) bufidx = 0;
    return output;
  }

 private:
  // The model runs its combs a block at a time, several side by side.
  friend class revmodel;

  float feedback = 0;
  float filterstore = 0;
  float damp1 = 0;
  float damp2 = 1;
  float* buffer = nullptr;
  int bufsize = 0;
  int bufidx = 0;
};
