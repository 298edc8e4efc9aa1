/*
 * Implements the stateless helpers. These cover range mapping and clamping, random draws from
 * std::rand, decibel and MIDI-pitch conversions, and an easing curve. There is also fixed-decimal
 * formatting, plus replace, split and trim built on std::string find and substr. split calls trim
 * on each piece when trimEach is set, and trim chains trimBack into trimFront.
 */
#include "framework/core/Helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

float mapf(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
  // Example: value 5 in 0..10 mapped to 100..200 gives 100 + 100 * 5 / 10 = 150. Inputs outside
  // inMin..inMax extrapolate past the output range unless clamp is set.
  float out = outMin + (outMax - outMin) * (value - inMin) / (inMax - inMin);
  if (clamp) {
    // Example: with output 1..0, a result of 1.2 is capped at 1, the larger bound, and -0.3 at 0.
    if (outMax > outMin) {
      if (out < outMin) out = outMin;
      if (out > outMax) out = outMax;
    } else {
      if (out < outMax) out = outMax;
      if (out > outMin) out = outMin;
    }
  }
  return out;
}

float clampf(float value, float lo, float hi) {
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

float randf(float lo, float hi) {
  // In double: rand() / 2^31 < 1 exactly, and the result is rounded to float
  // only once, then kept below hi.
  const double r = static_cast<double>(std::rand()) * (1.0 / 2147483648.0);
  const double v = static_cast<double>(lo) + r * (static_cast<double>(hi) - lo);
  float out = static_cast<float>(v);
  // Rounding to float can land on hi itself; step back inside the range.
  if (hi != lo && out == hi) out = std::nextafter(hi, lo);
  return out;
}

int randi(int lo, int hi) {
  if (hi < lo) std::swap(lo, hi);
  // In 64 bits: the span of INT_MIN..INT_MAX does not fit an int.
  const long long span = static_cast<long long>(hi) - lo + 1;
  // rand() % span folds the draw into 0..span-1. With lo 3 and hi 5, span is 3 and the results are
  // 3, 4 or 5.
  return static_cast<int>(lo + std::rand() % span);
}

// Gain 1 is 0 dB and gain 0.5 is about -6.02 dB; db2rms is the inverse.
float rms2db(float gain) { return 20.0f * std::log10(gain); }

float db2rms(float db) { return std::pow(10.0f, db / 20.0f); }

// 0 maps to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends.
float smootherstep(float x) { return x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f); }

// Note 0 is 8.1758 Hz, and each semitone multiplies by exp(0.0577623), which is 2^(1/12). Note 69
// gives 8.1758 * 53.82 ≈ 440.
float mtof(float note) { return static_cast<float>(8.17579891564 * std::exp(0.057762265 * note)); }

std::string to_string(float value, int decimals) {
  if (decimals < 0) decimals = 0;
  const double v = static_cast<double>(value);
  // The first snprintf, with a null buffer, only measures the length. The second writes the n
  // characters and the terminator into the string's own storage. Example: 3.14159 with 2 decimals
  // gives "3.14".
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*f", decimals, v);
  return out;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Moving past the inserted text means a `to` that contains `from` (replacing "a" with "aa")
    // cannot make the loop run forever.
    pos += to.size();
  }
}

std::vector<std::string> split(const std::string& s, const std::string& delimiter, bool skipEmpty,
                               bool trimEach) {
  // An empty delimiter returns the whole string as a single piece, even an empty one with
  // skipEmpty set.
  if (delimiter.empty()) return {s};
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t at = s.find(delimiter, start);
    // The last piece runs to the end of s. So "a,,b" split on "," gives "a", "", "b", and a
    // trailing delimiter adds a final empty piece unless skipEmpty drops it.
    const bool last = at == std::string::npos;
    if (last) at = s.size();
    std::string piece = s.substr(start, at - start);
    if (trimEach) piece = trim(piece);
    if (!(skipEmpty && piece.empty())) pieces.push_back(std::move(piece));
    if (last) break;
    start = at + delimiter.size();
  }
  return pieces;
}

namespace {
bool isSpace(char c) {
  // The six ASCII whitespace characters, compared directly with no locale involved.
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

std::string trimFront(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return s.substr(i);
}

std::string trimBack(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  return s.substr(0, n);
}

// An all-whitespace input is already empty after the back pass.
std::string trim(const std::string& s) { return trimFront(trimBack(s)); }
