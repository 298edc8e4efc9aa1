#include "platform/fft/RealFFT.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Four float lanes. With SSE2 the shuffles are single instructions; elsewhere
// the compiler's generic vectors stand in.
#if defined(__SSE2__)
using V = __m128;
inline V load(const float* p) { return _mm_loadu_ps(p); }
inline void store(float* p, V v) { _mm_storeu_ps(p, v); }
inline V splat(float x) { return _mm_set1_ps(x); }
// Lanes 0 and 2 of a, then of b; lanes 1 and 3 of a, then of b.
inline V evens(V a, V b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
inline V odds(V a, V b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
// a0 b0 a1 b1; a2 b2 a3 b3.
inline V interleaveLow(V a, V b) { return _mm_unpacklo_ps(a, b); }
inline V interleaveHigh(V a, V b) { return _mm_unpackhi_ps(a, b); }
inline V reversed(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)); }
inline void transpose(V& a, V& b, V& c, V& d) { _MM_TRANSPOSE4_PS(a, b, c, d); }
#else
typedef float V __attribute__((vector_size(16)));
inline V load(const float* p) { return V{p[0], p[1], p[2], p[3]}; }
inline void store(float* p, V v) {
  for (int i = 0; i < 4; ++i) p[i] = v[i];
}
inline V splat(float x) { return V{x, x, x, x}; }
inline V evens(V a, V b) { return V{a[0], a[2], b[0], b[2]}; }
inline V odds(V a, V b) { return V{a[1], a[3], b[1], b[3]}; }
inline V interleaveLow(V a, V b) { return V{a[0], b[0], a[1], b[1]}; }
inline V interleaveHigh(V a, V b) { return V{a[2], b[2], a[3], b[3]}; }
inline V reversed(V a) { return V{a[3], a[2], a[1], a[0]}; }
inline void transpose(V& a, V& b, V& c, V& d) {
  const V ta = a, tb = b, tc = c, td = d;
  a = V{ta[0], tb[0], tc[0], td[0]};
  b = V{ta[1], tb[1], tc[1], td[1]};
  c = V{ta[2], tb[2], tc[2], td[2]};
  d = V{ta[3], tb[3], tc[3], td[3]};
}
#endif

constexpr double kTwoPi = 6.28318530717958647692;

// cos and sin of 2 pi j / n, exact at the quarter turns (the untangling
// relies on the twiddle of n/4 being exactly -i).
void unitRoot(long j, long n, double& c, double& s) {
  j %= n;
  if ((4 * j) % n == 0) {
    static constexpr double cosines[4] = {1, 0, -1, 0};
    static constexpr double sines[4] = {0, 1, 0, -1};
    c = cosines[4 * j / n];
    s = sines[4 * j / n];
    return;
  }
  const double a = kTwoPi * static_cast<double>(j) / static_cast<double>(n);
  c = std::cos(a);
  s = std::sin(a);
}

// (re + i im) times the twiddle w, or its conjugate for the inverse.
template <bool Inverse, class T>
inline void twiddle(T& re, T& im, T wr, T wi) {
  const T r = Inverse ? re * wr + im * wi : re * wr - im * wi;
  const T i = Inverse ? im * wr - re * wi : im * wr + re * wi;
  re = r;
  im = i;
}

// One radix-4 butterfly of the self-sorting decimation in frequency: a, b, c,
// d are x[p], x[p + L/4], x[p + L/2], x[p + 3L/4] of a sub-sequence of length
// L; y[r] receives the r-th output, times w^(r p).
template <bool Inverse, class T>
inline void radix4(const T (&xr)[4], const T (&xi)[4], const T (&w)[6], T (&yr)[4], T (&yi)[4]) {
  const T apcR = xr[0] + xr[2], apcI = xi[0] + xi[2];
  const T amcR = xr[0] - xr[2], amcI = xi[0] - xi[2];
  const T bpdR = xr[1] + xr[3], bpdI = xi[1] + xi[3];
  const T bmdR = xr[1] - xr[3], bmdI = xi[1] - xi[3];
  yr[0] = apcR + bpdR;
  yi[0] = apcI + bpdI;
  yr[2] = apcR - bpdR;
  yi[2] = apcI - bpdI;
  // Forward: (a - c) - i (b - d) and (a - c) + i (b - d); inverse swapped.
  const T minusR = amcR + bmdI, minusI = amcI - bmdR;
  const T plusR = amcR - bmdI, plusI = amcI + bmdR;
  yr[1] = Inverse ? plusR : minusR;
  yi[1] = Inverse ? plusI : minusI;
  yr[3] = Inverse ? minusR : plusR;
  yi[3] = Inverse ? minusI : plusI;
  twiddle<Inverse>(yr[1], yi[1], w[0], w[1]);
  twiddle<Inverse>(yr[2], yi[2], w[2], w[3]);
  twiddle<Inverse>(yr[3], yi[3], w[4], w[5]);
}

// Any stage, one point at a time (small transforms). Sub-length L (2 or a
// multiple of 4), stride s = m / L.
template <bool Inverse>
void stageScalar(int L, int s, const float* xr, const float* xi, float* yr, float* yi, const float* tw) {
  if (L == 2) {
    for (int q = 0; q < s; ++q) {
      const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
      yr[q] = ar + br;
      yi[q] = ai + bi;
      yr[q + s] = ar - br;
      yi[q + s] = ai - bi;
    }
    return;
  }
  const int quarter = L / 4;
  for (int p = 0; p < quarter; ++p) {
    const float w[6] = {tw[p], tw[quarter + p], tw[2 * quarter + p], tw[3 * quarter + p], tw[4 * quarter + p],
                        tw[5 * quarter + p]};
    for (int q = 0; q < s; ++q) {
      float ar[4], ai[4], br[4], bi[4];
      for (int r = 0; r < 4; ++r) {
        ar[r] = xr[q + s * (p + r * quarter)];
        ai[r] = xi[q + s * (p + r * quarter)];
      }
      radix4<Inverse>(ar, ai, w, br, bi);
      for (int r = 0; r < 4; ++r) {
        yr[q + s * (4 * p + r)] = br[r];
        yi[q + s * (4 * p + r)] = bi[r];
      }
    }
  }
}

// The first radix-4 stage (stride 1, L = m >= 16): four consecutive p at a
// time, the outputs transposed into place. The input is split, or
// interleaved when xi is null.
template <bool Inverse>
void stageFirst(int L, const float* xr, const float* xi, float* yr, float* yi, const float* tw) {
  const int quarter = L / 4;
  for (int p = 0; p < quarter; p += 4) {
    V ar[4], ai[4], br[4], bi[4];
    for (int r = 0; r < 4; ++r) {
      const int at = p + r * quarter;
      if (xi == nullptr) {
        const V lo = load(xr + 2 * at), hi = load(xr + 2 * at + 4);
        ar[r] = evens(lo, hi);
        ai[r] = odds(lo, hi);
      } else {
        ar[r] = load(xr + at);
        ai[r] = load(xi + at);
      }
    }
    const V w[6] = {load(tw + p),               load(tw + quarter + p),     load(tw + 2 * quarter + p),
                    load(tw + 3 * quarter + p), load(tw + 4 * quarter + p), load(tw + 5 * quarter + p)};
    radix4<Inverse>(ar, ai, w, br, bi);
    transpose(br[0], br[1], br[2], br[3]);
    transpose(bi[0], bi[1], bi[2], bi[3]);
    for (int r = 0; r < 4; ++r) {
      store(yr + 4 * p + 4 * r, br[r]);
      store(yi + 4 * p + 4 * r, bi[r]);
    }
  }
}

// Stores four points at index `at`: split, or interleaved when yi is null.
inline void storePoints(float* yr, float* yi, int at, V re, V im) {
  if (yi == nullptr) {
    store(yr + 2 * at, interleaveLow(re, im));
    store(yr + 2 * at + 4, interleaveHigh(re, im));
  } else {
    store(yr + at, re);
    store(yi + at, im);
  }
}

// A later stage (stride s >= 4): four consecutive q at a time under one
// twiddle. The output is split, or interleaved when yi is null.
template <bool Inverse>
void stageWide(int L, int s, const float* xr, const float* xi, float* yr, float* yi, const float* tw) {
  if (L == 2) {
    for (int q = 0; q < s; q += 4) {
      const V ar = load(xr + q), ai = load(xi + q), br = load(xr + q + s), bi = load(xi + q + s);
      storePoints(yr, yi, q, ar + br, ai + bi);
      storePoints(yr, yi, q + s, ar - br, ai - bi);
    }
    return;
  }
  const int quarter = L / 4;
  for (int p = 0; p < quarter; ++p) {
    const V w[6] = {splat(tw[p]),               splat(tw[quarter + p]),     splat(tw[2 * quarter + p]),
                    splat(tw[3 * quarter + p]), splat(tw[4 * quarter + p]), splat(tw[5 * quarter + p])};
    for (int q = 0; q < s; q += 4) {
      V ar[4], ai[4], br[4], bi[4];
      for (int r = 0; r < 4; ++r) {
        ar[r] = load(xr + q + s * (p + r * quarter));
        ai[r] = load(xi + q + s * (p + r * quarter));
      }
      radix4<Inverse>(ar, ai, w, br, bi);
      for (int r = 0; r < 4; ++r) storePoints(yr, yi, q + s * (4 * p + r), br[r], bi[r]);
    }
  }
}

// Sub-lengths of the stages for m = 2^log2m points: m, m/4, ... down to 4,
// then 2 when log2m is odd.
int stageCount(int log2m) { return log2m / 2 + (log2m & 1); }
int stageLog2L(int log2m, int stage) { return log2m - 2 * stage < 2 ? 1 : log2m - 2 * stage; }

// Smallest complex size that takes the four-lane path.
constexpr int kMinWideLog2m = 4;

}  // namespace

RealFFT::RealFFT(int maxLog2n) : maxLog2n(maxLog2n) {
  if (maxLog2n < kMinLog2n || maxLog2n > 24) return;
  const int maxLog2m = maxLog2n - 1;
  stageOffset.assign(static_cast<size_t>(maxLog2m) + 1, 0);
  for (int b = 2; b <= maxLog2m; ++b) {
    const long L = 1L << b;
    const long quarter = L / 4;
    stageOffset[b] = stageTable.size();
    stageTable.resize(stageTable.size() + 6 * static_cast<size_t>(quarter));
    float* t = stageTable.data() + stageOffset[b];
    for (long p = 0; p < quarter; ++p)
      for (int r = 1; r <= 3; ++r) {
        double c, s;
        unitRoot(r * p, L, c, s);
        t[(2 * r - 2) * quarter + p] = static_cast<float>(c);
        t[(2 * r - 1) * quarter + p] = static_cast<float>(-s);
      }
  }
  untangleOffset.assign(static_cast<size_t>(maxLog2n) + 1, 0);
  for (int b = kMinLog2n; b <= maxLog2n; ++b) {
    const long n = 1L << b;
    const long count = n / 4 + 1;
    untangleOffset[b] = untangleTable.size();
    untangleTable.resize(untangleTable.size() + 2 * static_cast<size_t>(count));
    float* t = untangleTable.data() + untangleOffset[b];
    for (long k = 0; k < count; ++k) {
      double c, s;
      unitRoot(k, n, c, s);
      t[k] = static_cast<float>(c);
      t[count + k] = static_cast<float>(-s);
    }
  }
  const size_t m = size_t{1} << maxLog2m;
  scratchStride = (m + 7) / 4 * 4;
  scratch.assign(4 * scratchStride, 0.0f);
  interleaved.assign(2 * m, 0.0f);
  valid = true;
}

RealFFT::~RealFFT() = default;

bool RealFFT::usable(int log2n) const {
  return valid && log2n >= kMinLog2n && log2n <= maxLog2n;
}

float* RealFFT::complexForward(const float* in, int log2m) {
  const int m = 1 << log2m;
  const int stages = stageCount(log2m);
  float* buffers[2] = {scratch.data(), scratch.data() + 2 * scratchStride};
  const size_t im = scratchStride;
  if (log2m < kMinWideLog2m) {
    toSplit(in, buffers[0], buffers[0] + im, m);
    for (int st = 0; st < stages; ++st) {
      const int log2L = stageLog2L(log2m, st);
      float* x = buffers[st & 1];
      float* y = buffers[(st + 1) & 1];
      stageScalar<false>(1 << log2L, m >> log2L, x, x + im, y, y + im,
                         log2L >= 2 ? stageTwiddles(log2L) : nullptr);
    }
    return buffers[stages & 1];
  }
  stageFirst<false>(m, in, nullptr, buffers[0], buffers[0] + im, stageTwiddles(log2m));
  for (int st = 1; st < stages; ++st) {
    const int log2L = stageLog2L(log2m, st);
    const float* x = buffers[(st - 1) & 1];
    float* y = buffers[st & 1];
    stageWide<false>(1 << log2L, m >> log2L, x, x + im, y, y + im,
                     log2L >= 2 ? stageTwiddles(log2L) : nullptr);
  }
  return buffers[(stages - 1) & 1];
}

// Inverse complex transform of the split points in the first scratch buffer,
// written interleaved to out.
void RealFFT::complexInverse(float* out, int log2m) {
  const int m = 1 << log2m;
  const int stages = stageCount(log2m);
  float* buffers[2] = {scratch.data(), scratch.data() + 2 * scratchStride};
  const size_t im = scratchStride;
  if (log2m < kMinWideLog2m) {
    for (int st = 0; st < stages; ++st) {
      const int log2L = stageLog2L(log2m, st);
      float* x = buffers[st & 1];
      float* y = buffers[(st + 1) & 1];
      stageScalar<true>(1 << log2L, m >> log2L, x, x + im, y, y + im,
                        log2L >= 2 ? stageTwiddles(log2L) : nullptr);
    }
    fromSplit(buffers[stages & 1], buffers[stages & 1] + im, out, m);
    return;
  }
  stageFirst<true>(m, buffers[0], buffers[0] + im, buffers[1], buffers[1] + im, stageTwiddles(log2m));
  for (int st = 1; st < stages; ++st) {
    const int log2L = stageLog2L(log2m, st);
    const float* x = buffers[st & 1];
    const bool last = st == stages - 1;
    float* y = last ? out : buffers[(st + 1) & 1];
    stageWide<true>(1 << log2L, m >> log2L, x, x + im, y, last ? nullptr : y + im,
                    log2L >= 2 ? stageTwiddles(log2L) : nullptr);
  }
}

// With Z the transform of the pairs z[i] = x[2i] + i x[2i + 1] (m = n/2
// points) and W = e^(-2 pi i / n), the spectrum of x is
//   2 X[k] = S - i W^k D,  S = Z[k] + conj Z[m - k],  D = Z[k] - conj Z[m - k],
// and 2 X[m - k] = conj S - i conj (W^k D); k = 0 gives DC and Nyquist.
bool RealFFT::forward(float* data, int log2n) {
  if (!usable(log2n)) return false;
  const int log2m = log2n - 1;
  const int m = 1 << log2m;
  const int half = m / 2;
  const float* zr = complexForward(data, log2m);
  const float* zi = zr + scratchStride;
  const float* wr = untangleTwiddles(log2n);
  const float* wi = wr + half + 1;
  const float dcNyquistR = zr[0], dcNyquistI = zi[0];
  if (log2m < kMinWideLog2m) {
    for (int k = 1; k <= half; ++k) {
      const float ar = zr[k], ai = zi[k], br = zr[m - k], bi = -zi[m - k];
      const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
      const float tr = dr * wr[k] - di * wi[k], ti = dr * wi[k] + di * wr[k];
      data[2 * k] = sr + ti;
      data[2 * k + 1] = si - tr;
      data[2 * (m - k)] = sr - ti;
      data[2 * (m - k) + 1] = -si - tr;
    }
  } else {
    for (int k = 1; k <= half; k += 4) {
      const int mirror = m - k - 3;  // first of the four mirrored points
      const V ar = load(zr + k), ai = load(zi + k);
      const V br = reversed(load(zr + mirror)), bi = -reversed(load(zi + mirror));
      const V sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
      const V cr = load(wr + k), ci = load(wi + k);
      const V tr = dr * cr - di * ci, ti = dr * ci + di * cr;
      storePoints(data, nullptr, k, sr + ti, si - tr);
      storePoints(data, nullptr, mirror, reversed(sr - ti), reversed(-si - tr));
    }
  }
  data[0] = 2.0f * (dcNyquistR + dcNyquistI);
  data[1] = 2.0f * (dcNyquistR - dcNyquistI);
  return true;
}

// The reverse of the untangling above, with V = conj W:
//   Z[k] = S + i V^k D,  Z[m - k] = conj S + i conj (V^k D),
// S and D now from the packed spectrum Y[k] and conj Y[m - k]; Z[0] is
// (DC + Nyquist) + i (DC - Nyquist).
bool RealFFT::inverse(float* data, int log2n) {
  if (!usable(log2n)) return false;
  const int log2m = log2n - 1;
  const int m = 1 << log2m;
  const int half = m / 2;
  float* zr = scratch.data();
  float* zi = zr + scratchStride;
  const float* wr = untangleTwiddles(log2n);
  const float* wi = wr + half + 1;
  if (log2m < kMinWideLog2m) {
    for (int k = 1; k <= half; ++k) {
      const float ar = data[2 * k], ai = data[2 * k + 1], br = data[2 * (m - k)], bi = -data[2 * (m - k) + 1];
      const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
      const float ur = dr * wr[k] + di * wi[k], ui = di * wr[k] - dr * wi[k];
      zr[k] = sr - ui;
      zi[k] = si + ur;
      zr[m - k] = sr + ui;
      zi[m - k] = -si + ur;
    }
  } else {
    for (int k = 1; k <= half; k += 4) {
      const int mirror = m - k - 3;
      const V lo = load(data + 2 * k), hi = load(data + 2 * k + 4);
      const V ar = evens(lo, hi), ai = odds(lo, hi);
      const V mlo = load(data + 2 * mirror), mhi = load(data + 2 * mirror + 4);
      const V br = reversed(evens(mlo, mhi)), bi = -reversed(odds(mlo, mhi));
      const V sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
      const V cr = load(wr + k), ci = load(wi + k);
      const V ur = dr * cr + di * ci, ui = di * cr - dr * ci;
      store(zr + k, sr - ui);
      store(zi + k, si + ur);
      store(zr + mirror, reversed(sr + ui));
      store(zi + mirror, reversed(ur - si));
    }
  }
  zr[0] = data[0] + data[1];
  zi[0] = data[0] - data[1];
  complexInverse(data, log2m);
  return true;
}

bool RealFFT::forward(float* real, float* imag, int log2n) {
  if (!usable(log2n)) return false;
  const int pairs = 1 << (log2n - 1);
  fromSplit(real, imag, interleaved.data(), pairs);
  forward(interleaved.data(), log2n);
  toSplit(interleaved.data(), real, imag, pairs);
  return true;
}

bool RealFFT::inverse(float* real, float* imag, int log2n) {
  if (!usable(log2n)) return false;
  const int pairs = 1 << (log2n - 1);
  fromSplit(real, imag, interleaved.data(), pairs);
  inverse(interleaved.data(), log2n);
  toSplit(interleaved.data(), real, imag, pairs);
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
