// Cost of one forward and one inverse real transform (the pitch shifter's
// pair per frame) at the sizes it uses, and, when KissFFT is installed, the
// same pair through KissFFT for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/fft/RealFFT.h"

#if defined(TARVO_BENCH_KISSFFT)
#include <kiss_fftr.h>
#endif

namespace {

std::vector<float> signal(int n) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = std::sin(0.0628f * i) + 0.3f * std::sin(0.91f * i);
  return x;
}

}  // namespace

static void BM_RealFFTForwardInverse(benchmark::State& state) {
  const int log2n = static_cast<int>(state.range(0));
  RealFFT fft(13);
  const std::vector<float> x = signal(1 << log2n);
  std::vector<float> data = x;
  const float scale = 1.0f / static_cast<float>(2 << log2n);
  for (auto _ : state) {
    fft.forward(data.data(), log2n);
    fft.inverse(data.data(), log2n);
    for (float& v : data) v *= scale;  // keeps the values from growing
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_RealFFTForwardInverse)->Arg(10)->Arg(11)->Arg(12);

#if defined(TARVO_BENCH_KISSFFT)
static void BM_KissFFTForwardInverse(benchmark::State& state) {
  const int log2n = static_cast<int>(state.range(0));
  const int n = 1 << log2n;
  kiss_fftr_cfg forward = kiss_fftr_alloc(n, 0, nullptr, nullptr);
  kiss_fftr_cfg inverse = kiss_fftr_alloc(n, 1, nullptr, nullptr);
  std::vector<float> data = signal(n);
  std::vector<kiss_fft_cpx> spectrum(static_cast<size_t>(n / 2 + 1));
  const float scale = 1.0f / static_cast<float>(n);
  for (auto _ : state) {
    kiss_fftr(forward, data.data(), spectrum.data());
    kiss_fftri(inverse, spectrum.data(), data.data());
    for (float& v : data) v *= scale;
    benchmark::DoNotOptimize(data.data());
  }
  kiss_fftr_free(forward);
  kiss_fftr_free(inverse);
}
BENCHMARK(BM_KissFFTForwardInverse)->Arg(10)->Arg(11)->Arg(12);
#endif

BENCHMARK_MAIN();
