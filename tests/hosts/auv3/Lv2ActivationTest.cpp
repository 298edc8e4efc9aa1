// A new activation through the LV2 entry points, as a host switches the
// plug-in off and on (or changes its buffer size): nothing heard before the
// deactivation plays after the activation, and without the host's time the
// binding's own clock starts again from beat 0.

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "hosts/auv3/Lv2Effect.h"
#include "support/AudioMeasure.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace {

constexpr double kRate = 48000;
constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kSecond = 48000;

// One instance with its audio ports and one effect's control port
// connected; every other control port is left to its value (no time port:
// the binding's own steady 120 beats a minute plays).
class Instance {
 public:
  Instance(std::uint32_t effect, float amount) : amount_(amount) {
    descriptor_ = lv2_descriptor(0);
    const LV2_Feature* const features[] = {nullptr};
    handle_ = descriptor_->instantiate(descriptor_, kRate, "", features);
    if (handle_ == nullptr) return;
    descriptor_->connect_port(handle_, effect, &amount_);
    descriptor_->connect_port(handle_, Lv2Effect::kAudioInLeft, inL_.data());
    descriptor_->connect_port(handle_, Lv2Effect::kAudioInRight, inR_.data());
    descriptor_->connect_port(handle_, Lv2Effect::kAudioOutLeft, outL_.data());
    descriptor_->connect_port(handle_, Lv2Effect::kAudioOutRight, outR_.data());
  }
  ~Instance() {
    if (handle_ != nullptr) descriptor_->cleanup(handle_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool ok() const { return handle_ != nullptr; }
  void activate() { descriptor_->activate(handle_); }
  void deactivate() { descriptor_->deactivate(handle_); }

  // Runs interleaved stereo `in` in blocks of `block` (at most kBlock);
  // returns the output.
  audiomeasure::Signal run(const audiomeasure::Signal& in, std::uint32_t block = kBlock) {
    audiomeasure::Signal out;
    out.reserve(in.size());
    for (size_t pos = 0; pos + 2 * block <= in.size(); pos += 2 * block) {
      for (std::uint32_t f = 0; f < block; ++f) {
        inL_[f] = in[pos + 2 * f];
        inR_[f] = in[pos + 2 * f + 1];
      }
      descriptor_->run(handle_, block);
      for (std::uint32_t f = 0; f < block; ++f) {
        out.push_back(outL_[f]);
        out.push_back(outR_[f]);
      }
    }
    return out;
  }

 private:
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  float amount_;
  std::vector<float> inL_ = std::vector<float>(kBlock), inR_ = std::vector<float>(kBlock);
  std::vector<float> outL_ = std::vector<float>(kBlock), outR_ = std::vector<float>(kBlock);
};

float largestDifference(const audiomeasure::Signal& a, const audiomeasure::Signal& b) {
  float d = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

}  // namespace

// Each effect that keeps sound (delay lines, reverb, pitch buffers,
// recordings) on with noise for a second, deactivate, activate, then
// silence in with the effect still on: exactly 0 out for a second.
TEST(Lv2Activation, ActivateStartsEveryEffectFromSilence) {
  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  struct Case {
    const char* name;
    std::uint32_t port;  // the effect's number
    float amount;
    float rest;
  };
  const Case cases[] = {
      {"REVERB", 4, 1.0f, 0.0f},      {"DUB", 10, 0.5f, 0.0f},     {"TEMPO DELAY", 11, 0.3f, 0.0f},
      {"PITCH", 1, 1.0f, 0.5f},       {"VIBROFLANGE", 13, 1.0f, 0.5f}, {"COMB", 2, 1.0f, 0.0f},
      {"REVERSE", 9, 0.3f, 0.0f},     {"STUTTER", 5, 1.0f, 0.0f},
  };
  const audiomeasure::Signal noise = audiomeasure::noise(kSecond, 0.5f, 777u);
  const audiomeasure::Signal silence = audiomeasure::silence(kSecond);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance instance(c.port, c.amount);
    ASSERT_TRUE(instance.ok());
    instance.activate();
    const audiomeasure::Signal heard = instance.run(noise);

    // The effect was on: the same noise at rest sounds otherwise.
    Instance resting(c.port, c.rest);
    ASSERT_TRUE(resting.ok());
    resting.activate();
    EXPECT_GT(largestDifference(heard, resting.run(noise)), 0.05f);
    resting.deactivate();

    instance.deactivate();
    instance.activate();
    const audiomeasure::Signal after = instance.run(silence);
    float peak = 0;
    for (float v : after) peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 0.0f);
    instance.deactivate();
  }
}

// Without the host's time the binding plays its own steady 120 beats a
// minute from beat 0. After 256 frames, a deactivation and an activation,
// the effects that follow that clock play exactly as in a new instance: the
// grid starts again at the bar, not where the old count stood.
TEST(Lv2Activation, ActivateStartsTheOwnClockAgain) {
  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  struct Case {
    const char* name;
    std::uint32_t port;
    float amount;
  };
  const Case cases[] = {{"STUTTER", 5, 1.0f}, {"CUTTER", 8, 1.0f}, {"REVERSE", 9, 0.3f}};
  const audiomeasure::Signal before = audiomeasure::noise(256, 0.5f, 31u);
  const audiomeasure::Signal music = audiomeasure::noise(kSecond, 0.5f, 32u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance fresh(c.port, c.amount);
    ASSERT_TRUE(fresh.ok());
    fresh.activate();
    const audiomeasure::Signal expected = fresh.run(music);
    fresh.deactivate();

    Instance again(c.port, c.amount);
    ASSERT_TRUE(again.ok());
    again.activate();
    again.run(before, 256);
    again.deactivate();
    again.activate();
    EXPECT_EQ(largestDifference(again.run(music), expected), 0.0f);
    again.deactivate();
  }
}
