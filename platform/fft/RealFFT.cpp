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

// KissFFT's constant and expressions for its twiddles, kept so the values
// match to the bit.
constexpr double kPi = 3.141592653589793238462643383279502884197169399375105820974944;

// e^(i phase), phase = -+2 pi j / n.
void twiddleOf(long j, long n, bool inverse, float& re, float& im) {
  double phase = -2 * kPi * static_cast<double>(j) / static_cast<double>(n);
  if (inverse) phase *= -1;
  re = static_cast<float>(std::cos(phase));
  im = static_cast<float>(std::sin(phase));
}

// One radix-4 butterfly in place on x[0..3] (points span apart), twiddles
// w[0..5] = w1, w2, w3 (real, imaginary): x0 + x2 w2 +- (x1 w1 + x3 w3) and
// x0 - x2 w2 -+ i (x1 w1 - x3 w3). The real parts of the products are not
// formed: their two terms enter the sums one after the other, as in
// KissFFT's build, so the results match it to the bit.
template <bool Inverse, class T>
inline void radix4(T (&xr)[4], T (&xi)[4], const T (&w)[6]) {
  const T s0r = xr[1] * w[0] - xi[1] * w[1];
  const T s0i = xr[1] * w[1] + xi[1] * w[0];
  const T p2 = xr[2] * w[2], q2 = xi[2] * w[3];
  const T s1i = xi[2] * w[2] + xr[2] * w[3];
  const T p3 = xr[3] * w[4], q3 = xi[3] * w[5];
  const T s2i = xi[3] * w[4] + xr[3] * w[5];
  const T s5r = (xr[0] + q2) - p2, s5i = xi[0] - s1i;
  const T f0r = (xr[0] + p2) - q2, f0i = xi[0] + s1i;
  const T s3r = (s0r - q3) + p3, s3i = s0i + s2i;
  const T s4r = (s0r - p3) + q3, s4i = s0i - s2i;
  xr[0] = f0r + s3r;
  xi[0] = f0i + s3i;
  xr[2] = f0r - s3r;
  xi[2] = f0i - s3i;
  if (Inverse) {
    xr[1] = s5r - s4i;
    xi[1] = s5i + s4r;
    xr[3] = s5r + s4i;
    xi[3] = s5i - s4r;
  } else {
    xr[1] = s5r + s4i;
    xi[1] = s5i - s4r;
    xr[3] = s5r - s4i;
    xi[3] = s5i + s4r;
  }
}

// x0 +- x1 w, grouped as radix4 groups x0 +- x2 w2.
template <class T>
inline void radix2(T (&xr)[2], T (&xi)[2], T wr, T wi) {
  const T p = xr[1] * wr, q = xi[1] * wi;
  const T ti = xr[1] * wi + xi[1] * wr;
  const T r0 = xr[0], i0 = xi[0];
  xr[1] = (r0 + q) - p;
  xi[1] = i0 - ti;
  xr[0] = (r0 + p) - q;
  xi[0] = i0 + ti;
}

// The step shared by both directions of the untangling, for a point A (bin
// k) and its mirror B (bin m - k), with f1 = A + conj B, f2 = A - conj B and
// t = f2 w: out[0] = f1 + t, out[1] = conj (f1 - t). The sums are grouped as
// KissFFT's build groups them, so the results match it to the bit.
template <class T>
inline void untangle(T ar, T ai, T br, T bi, T wr, T wi, T (&outR)[2], T (&outI)[2]) {
  const T f1r = br + ar, f1i = ai - bi;
  const T f2r = ar - br, f2i = bi + ai;
  const T p = f2r * wr, q = f2i * wi;
  const T ti = f2i * wr + f2r * wi;
  outR[0] = (f1r + p) - q;
  outI[0] = f1i + ti;
  outR[1] = (f1r + q) - p;
  outI[1] = (bi - ai) + ti;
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

// Smallest complex size that takes the four-lane path.
constexpr int kMinWideLog2m = 4;

}  // namespace

// The AVX2 builds exist on x86-64, where GCC and clang build single
// functions for an instruction set beyond the command line's; elsewhere the
// second build is the portable one again and is never picked.
#if defined(__x86_64__)
#define REAL_FFT_AVX2 1
#define REAL_FFT_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define REAL_FFT_AVX2 0
#define REAL_FFT_TARGET_AVX2
#endif

bool RealFFT::processorHasAvx2() {
#if REAL_FFT_AVX2
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

RealFFT::RealFFT(int maxLog2n, bool allowAvx2) : maxLog2n(maxLog2n), avx2(allowAvx2 && processorHasAvx2()) {
  if (maxLog2n < kMinLog2n || maxLog2n > 24) return;
  plans.assign(static_cast<std::size_t>(maxLog2n) + 1, Plan{});
  for (int b = kMinLog2n; b <= maxLog2n; ++b) makePlan(b);
  const std::size_t m = std::size_t{1} << (maxLog2n - 1);
  scratchStride = (m + 7) / 4 * 4;
  scratch.assign(4 * scratchStride, 0.0f);
  interleaved.assign(2 * m, 0.0f);
  valid = true;
}

RealFFT::~RealFFT() = default;

// Factors 4 while they divide, then 2, outermost first; the points enter in
// the mixed-radix digit-reversed order of those factors.
void RealFFT::makePlan(int log2n) {
  Plan& plan = plans[static_cast<std::size_t>(log2n)];
  const long m = 1L << (log2n - 1);
  std::vector<int> factors;
  for (long rest = m; rest > 1;) {
    const int f = rest % 4 == 0 ? 4 : 2;
    factors.push_back(f);
    rest /= f;
  }
  plan.leafOrder = order.size();
  order.resize(order.size() + static_cast<std::size_t>(m));
  unsigned* leaf = order.data() + plan.leafOrder;
  // Position `out` of a sub-transform of `size` points whose inputs start at
  // `in`, `stride` apart, under factors from `depth` on.
  struct Filler {
    const std::vector<int>& factors;
    unsigned* leaf;
    void fill(long out, long in, long stride, long size, std::size_t depth) {
      const int p = factors[depth];
      const long rest = size / p;
      for (int j = 0; j < p; ++j) {
        if (rest == 1)
          leaf[out + j] = static_cast<unsigned>(in + j * stride);
        else
          fill(out + j * rest, in + j * stride, stride * p, rest, depth + 1);
      }
    }
  };
  Filler{factors, leaf}.fill(0, 0, 1, m, 0);

  plan.firstStage = stages.size();
  plan.stageCount = static_cast<int>(factors.size());
  long groups = m;
  long span = 1;
  for (std::size_t d = factors.size(); d-- > 0;) {
    Stage st;
    st.radix = factors[d];
    st.span = static_cast<int>(span);
    groups /= st.radix;
    st.groups = static_cast<int>(groups);
    st.twiddles = twiddleTable.size();
    const int powers = st.radix - 1;
    twiddleTable.resize(twiddleTable.size() + 2 * 2 * powers * static_cast<std::size_t>(span));
    for (int dir = 0; dir < 2; ++dir) {
      float* t = twiddleTable.data() + st.twiddles + static_cast<std::size_t>(dir) * 2 * powers * span;
      for (long u = 0; u < span; ++u)
        for (int r = 1; r <= powers; ++r)
          twiddleOf(r * u * groups, m, dir == 1, t[(2 * r - 2) * span + u], t[(2 * r - 1) * span + u]);
    }
    stages.push_back(st);
    span *= st.radix;
  }

  // Untangling twiddles e^(-+i pi (k / m + 1/2)), k = 1 .. m/2, at index k.
  const long count = m / 2 + 1;
  plan.untangle = untangleTable.size();
  untangleTable.resize(untangleTable.size() + 4 * static_cast<std::size_t>(count));
  float* t = untangleTable.data() + plan.untangle;
  for (int dir = 0; dir < 2; ++dir)
    for (long k = 1; k < count; ++k) {
      double phase = -kPi * (static_cast<double>(k) / static_cast<double>(m) + .5);
      if (dir == 1) phase *= -1;
      t[2 * dir * count + k] = static_cast<float>(std::cos(phase));
      t[(2 * dir + 1) * count + k] = static_cast<float>(std::sin(phase));
    }
}

bool RealFFT::usable(int log2n) const {
  return valid && log2n >= kMinLog2n && log2n <= maxLog2n;
}

// Inlined into each build of forward and inverse.
template <bool Inverse>
__attribute__((always_inline)) inline void RealFFT::complexTransform(const Plan& plan, int m, const float* src,
                                                                  const float* srcIm, float* re, float* im,
                                                                  float* out) const {
  const bool wide = m >= (1 << kMinWideLog2m);
  const unsigned* leaf = order.data() + plan.leafOrder;
  int first = 0;
  if (wide && (m & 0x55555555) != 0) {
    // Radix 4 throughout: the innermost butterflies take their inputs
    // straight from src. Group g's points come from leaf[4g] + j m/4, and
    // groups m/16 apart start at consecutive inputs: four such groups fill
    // the lanes, loaded four inputs at a time.
    const Stage& st = stages[plan.firstStage];
    const float* tw = twiddleTable.data() + st.twiddles + (Inverse ? 6 : 0);
    const V w[6] = {splat(tw[0]), splat(tw[1]), splat(tw[2]), splat(tw[3]), splat(tw[4]), splat(tw[5])};
    const int quarter = m / 4;
    const int sets = m / 16;
    for (int g = 0; g < sets; ++g) {
      const unsigned base = leaf[4 * g];
      V xr[4], xi[4];
      for (int j = 0; j < 4; ++j) {
        const unsigned at = base + static_cast<unsigned>(j * quarter);
        if (srcIm == nullptr) {
          const V lo = load(src + 2 * at), hi = load(src + 2 * at + 4);
          xr[j] = evens(lo, hi);
          xi[j] = odds(lo, hi);
        } else {
          xr[j] = load(src + at);
          xi[j] = load(srcIm + at);
        }
      }
      radix4<Inverse>(xr, xi, w);
      transpose(xr[0], xr[1], xr[2], xr[3]);
      transpose(xi[0], xi[1], xi[2], xi[3]);
      for (int l = 0; l < 4; ++l) {
        store(re + 4 * (g + l * sets), xr[l]);
        store(im + 4 * (g + l * sets), xi[l]);
      }
    }
    first = 1;
  } else if (srcIm == nullptr) {
    for (int i = 0; i < m; ++i) {
      re[i] = src[2 * leaf[i]];
      im[i] = src[2 * leaf[i] + 1];
    }
  } else {
    for (int i = 0; i < m; ++i) {
      re[i] = src[leaf[i]];
      im[i] = srcIm[leaf[i]];
    }
  }
  for (int s = first; s < plan.stageCount; ++s) {
    // The last stage may write its points interleaved to `out`.
    const bool toOut = out != nullptr && wide && s == plan.stageCount - 1;
    float* yr = toOut ? out : re;
    float* yi = toOut ? nullptr : im;
    const Stage& st = stages[plan.firstStage + static_cast<std::size_t>(s)];
    const int span = st.span;
    const int powers = st.radix - 1;
    const float* tw = twiddleTable.data() + st.twiddles + (Inverse ? 2 * powers * span : 0);
    const int size = st.radix * span;
    if (wide && span == 1 && st.radix == 4) {
      // Four groups at a time: the groups' points transposed into lanes.
      const V w[6] = {splat(tw[0]), splat(tw[1]), splat(tw[2]), splat(tw[3]), splat(tw[4]), splat(tw[5])};
      for (int g = 0; g < m; g += 16) {
        V xr[4], xi[4];
        for (int l = 0; l < 4; ++l) {
          xr[l] = load(re + g + 4 * l);
          xi[l] = load(im + g + 4 * l);
        }
        transpose(xr[0], xr[1], xr[2], xr[3]);
        transpose(xi[0], xi[1], xi[2], xi[3]);
        radix4<Inverse>(xr, xi, w);
        transpose(xr[0], xr[1], xr[2], xr[3]);
        transpose(xi[0], xi[1], xi[2], xi[3]);
        for (int l = 0; l < 4; ++l) {
          store(re + g + 4 * l, xr[l]);
          store(im + g + 4 * l, xi[l]);
        }
      }
    } else if (wide && span == 1 && st.radix == 2) {
      const V wr = splat(tw[0]), wi = splat(tw[1]);
      for (int g = 0; g < m; g += 8) {
        const V r0 = load(re + g), r1 = load(re + g + 4), i0 = load(im + g), i1 = load(im + g + 4);
        V xr[2] = {evens(r0, r1), odds(r0, r1)}, xi[2] = {evens(i0, i1), odds(i0, i1)};
        radix2(xr, xi, wr, wi);
        store(re + g, interleaveLow(xr[0], xr[1]));
        store(re + g + 4, interleaveHigh(xr[0], xr[1]));
        store(im + g, interleaveLow(xi[0], xi[1]));
        store(im + g + 4, interleaveHigh(xi[0], xi[1]));
      }
    } else if (span >= 4) {
      // Four butterflies of a group at a time.
      for (int g = 0; g < m; g += size)
        for (int u = 0; u < span; u += 4) {
          if (st.radix == 4) {
            V xr[4], xi[4];
            for (int r = 0; r < 4; ++r) {
              xr[r] = load(re + g + u + r * span);
              xi[r] = load(im + g + u + r * span);
            }
            const V w[6] = {load(tw + u),        load(tw + span + u),     load(tw + 2 * span + u),
                            load(tw + 3 * span + u), load(tw + 4 * span + u), load(tw + 5 * span + u)};
            radix4<Inverse>(xr, xi, w);
            for (int r = 0; r < 4; ++r) storePoints(yr, yi, g + u + r * span, xr[r], xi[r]);
          } else {
            V xr[2] = {load(re + g + u), load(re + g + u + span)};
            V xi[2] = {load(im + g + u), load(im + g + u + span)};
            radix2(xr, xi, load(tw + u), load(tw + span + u));
            storePoints(yr, yi, g + u, xr[0], xi[0]);
            storePoints(yr, yi, g + u + span, xr[1], xi[1]);
          }
        }
    } else {
      for (int g = 0; g < m; g += size)
        for (int u = 0; u < span; ++u) {
          if (st.radix == 4) {
            float xr[4], xi[4];
            for (int r = 0; r < 4; ++r) {
              xr[r] = re[g + u + r * span];
              xi[r] = im[g + u + r * span];
            }
            const float w[6] = {tw[u], tw[span + u], tw[2 * span + u], tw[3 * span + u], tw[4 * span + u],
                                tw[5 * span + u]};
            radix4<Inverse>(xr, xi, w);
            for (int r = 0; r < 4; ++r) {
              re[g + u + r * span] = xr[r];
              im[g + u + r * span] = xi[r];
            }
          } else {
            float xr[2] = {re[g + u], re[g + u + span]};
            float xi[2] = {im[g + u], im[g + u + span]};
            radix2(xr, xi, tw[u], tw[span + u]);
            re[g + u] = xr[0];
            re[g + u + span] = xr[1];
            im[g + u] = xi[0];
            im[g + u + span] = xi[1];
          }
        }
    }
  }
  if (out != nullptr && !wide) fromSplit(re, im, out, m);
}

// With Z the transform of the pairs z[i] = x[2i] + i x[2i + 1] (m = n/2
// points), f1 = Z[k] + conj Z[m - k], f2 = Z[k] - conj Z[m - k] and t = f2
// times e^(-i pi (k / m + 1/2)): X[k] = (f1 + t) / 2, X[m - k] = conj (f1 - t)
// / 2; Z[0] gives DC and Nyquist.
// Inlined into each build of forward.
__attribute__((always_inline)) inline bool RealFFT::forwardBody(float* data, int log2n) {
  if (!usable(log2n)) return false;
  const Plan& plan = plans[static_cast<std::size_t>(log2n)];
  const int m = 1 << (log2n - 1);
  const int half = m / 2;
  float* zr = scratch.data();
  float* zi = zr + scratchStride;
  complexTransform<false>(plan, m, data, nullptr, zr, zi, nullptr);
  const float* wr = untangleTable.data() + plan.untangle;
  const float* wi = wr + half + 1;
  const float dcR = zr[0], dcI = zi[0];
  if (log2n - 1 < kMinWideLog2m) {
    for (int k = 1; k <= half; ++k) {
      float outR[2], outI[2];
      untangle(zr[k], zi[k], zr[m - k], zi[m - k], wr[k], wi[k], outR, outI);
      data[2 * k] = 2.0f * (0.5f * outR[0]);
      data[2 * k + 1] = 2.0f * (0.5f * outI[0]);
      data[2 * (m - k)] = 2.0f * (0.5f * outR[1]);
      data[2 * (m - k) + 1] = 2.0f * (0.5f * outI[1]);
    }
  } else {
    const V two = splat(2.0f), halve = splat(0.5f);
    for (int k = 1; k <= half; k += 4) {
      const int mirror = m - k - 3;  // first of the four mirrored points
      V outR[2], outI[2];
      untangle(load(zr + k), load(zi + k), reversed(load(zr + mirror)), reversed(load(zi + mirror)), load(wr + k),
               load(wi + k), outR, outI);
      storePoints(data, nullptr, k, two * (halve * outR[0]), two * (halve * outI[0]));
      storePoints(data, nullptr, mirror, reversed(two * (halve * outR[1])), reversed(two * (halve * outI[1])));
    }
  }
  data[0] = 2.0f * (dcR + dcI);
  data[1] = 2.0f * (dcR - dcI);
  return true;
}

// The reverse of the untangling: with the packed spectrum Y, e = Y[k] + conj
// Y[m - k], o = (Y[k] - conj Y[m - k]) e^(i pi (k / m + 1/2)): Z[k] = e + o,
// Z[m - k] = conj (e - o); Z[0] = (DC + Nyquist) + i (DC - Nyquist).
// Inlined into each build of inverse.
__attribute__((always_inline)) inline bool RealFFT::inverseBody(float* data, int log2n) {
  if (!usable(log2n)) return false;
  const Plan& plan = plans[static_cast<std::size_t>(log2n)];
  const int m = 1 << (log2n - 1);
  const int half = m / 2;
  float* ar0 = scratch.data();  // the untangled points, in order
  float* ai0 = ar0 + scratchStride;
  float* zr = ar0 + 2 * scratchStride;  // the same in leaf order, transformed in place
  float* zi = zr + scratchStride;
  const float* wr = untangleTable.data() + plan.untangle + 2 * (half + 1);
  const float* wi = wr + half + 1;
  if (log2n - 1 < kMinWideLog2m) {
    for (int k = 1; k <= half; ++k) {
      float outR[2], outI[2];
      untangle(data[2 * k], data[2 * k + 1], data[2 * (m - k)], data[2 * (m - k) + 1], wr[k], wi[k], outR, outI);
      ar0[k] = outR[0];
      ai0[k] = outI[0];
      ar0[m - k] = outR[1];
      ai0[m - k] = outI[1];
    }
  } else {
    for (int k = 1; k <= half; k += 4) {
      const int mirror = m - k - 3;
      const V lo = load(data + 2 * k), hi = load(data + 2 * k + 4);
      const V ar = evens(lo, hi), ai = odds(lo, hi);
      const V mlo = load(data + 2 * mirror), mhi = load(data + 2 * mirror + 4);
      V outR[2], outI[2];
      untangle(ar, ai, reversed(evens(mlo, mhi)), reversed(odds(mlo, mhi)), load(wr + k), load(wi + k), outR, outI);
      store(ar0 + k, outR[0]);
      store(ai0 + k, outI[0]);
      store(ar0 + mirror, reversed(outR[1]));
      store(ai0 + mirror, reversed(outI[1]));
    }
  }
  ar0[0] = data[0] + data[1];
  ai0[0] = data[0] - data[1];
  complexTransform<true>(plan, m, ar0, ai0, zr, zi, data);
  return true;
}

bool RealFFT::forwardPortable(float* data, int log2n) { return forwardBody(data, log2n); }
bool RealFFT::inversePortable(float* data, int log2n) { return inverseBody(data, log2n); }

REAL_FFT_TARGET_AVX2 bool RealFFT::forwardAvx2(float* data, int log2n) { return forwardBody(data, log2n); }
REAL_FFT_TARGET_AVX2 bool RealFFT::inverseAvx2(float* data, int log2n) { return inverseBody(data, log2n); }

bool RealFFT::forward(float* data, int log2n) {
  return avx2 ? forwardAvx2(data, log2n) : forwardPortable(data, log2n);
}

bool RealFFT::inverse(float* data, int log2n) {
  return avx2 ? inverseAvx2(data, log2n) : inversePortable(data, log2n);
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
