#include "platform/fft/RealFFT.h"

#include <kiss_fftr.h>

struct RealFFT::Scratch {
  std::vector<float> time;
  std::vector<kiss_fft_cpx> spectrum;
};

RealFFT::RealFFT(int maxLog2n) : maxLog2n(maxLog2n) {
  if (maxLog2n < kMinLog2n || maxLog2n > 24) return;
  forwardSetups.assign(static_cast<size_t>(maxLog2n) + 1, nullptr);
  inverseSetups.assign(static_cast<size_t>(maxLog2n) + 1, nullptr);
  valid = true;
  for (int b = kMinLog2n; b <= maxLog2n; ++b) {
    forwardSetups[b] = kiss_fftr_alloc(1 << b, 0, nullptr, nullptr);
    inverseSetups[b] = kiss_fftr_alloc(1 << b, 1, nullptr, nullptr);
    if (forwardSetups[b] == nullptr || inverseSetups[b] == nullptr) valid = false;
  }
  const size_t n = size_t{1} << maxLog2n;
  scratch = std::make_unique<Scratch>();
  scratch->time.assign(n, 0.0f);
  scratch->spectrum.assign(n / 2 + 1, kiss_fft_cpx{0.0f, 0.0f});
}

RealFFT::~RealFFT() {
  for (kiss_fftr_state* s : forwardSetups) kiss_fftr_free(s);
  for (kiss_fftr_state* s : inverseSetups) kiss_fftr_free(s);
}

bool RealFFT::usable(int log2n) const {
  return valid && log2n >= kMinLog2n && log2n <= maxLog2n;
}

bool RealFFT::forward(float* real, float* imag, int log2n) {
  if (!usable(log2n)) return false;
  const int half = 1 << (log2n - 1);
  float* time = scratch->time.data();
  kiss_fft_cpx* spectrum = scratch->spectrum.data();
  fromSplit(real, imag, time, half);
  kiss_fftr(forwardSetups[log2n], time, spectrum);
  real[0] = 2.0f * spectrum[0].r;
  imag[0] = 2.0f * spectrum[half].r;
  for (int k = 1; k < half; ++k) {
    real[k] = 2.0f * spectrum[k].r;
    imag[k] = 2.0f * spectrum[k].i;
  }
  return true;
}

bool RealFFT::inverse(float* real, float* imag, int log2n) {
  if (!usable(log2n)) return false;
  const int half = 1 << (log2n - 1);
  float* time = scratch->time.data();
  kiss_fft_cpx* spectrum = scratch->spectrum.data();
  spectrum[0].r = real[0];
  spectrum[0].i = 0.0f;
  spectrum[half].r = imag[0];
  spectrum[half].i = 0.0f;
  for (int k = 1; k < half; ++k) {
    spectrum[k].r = real[k];
    spectrum[k].i = imag[k];
  }
  kiss_fftri(inverseSetups[log2n], spectrum, time);
  toSplit(time, real, imag, half);
  return true;
}

void RealFFT::toSplit(const float* interleaved, float* real, float* imag, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    real[i] = interleaved[2 * i];
    imag[i] = interleaved[2 * i + 1];
  }
}

void RealFFT::fromSplit(const float* real, const float* imag, float* interleaved, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    interleaved[2 * i] = real[i];
    interleaved[2 * i + 1] = imag[i];
  }
}
