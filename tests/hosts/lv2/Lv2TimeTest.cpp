// The host's tempo, beat and transport through lilv: on the events port
// (MIDI and positions) or on the time port (positions alone, which hosts fill
// on tracks without MIDI), rolling or stopped.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "LilvHost.h"
#include "support/AudioMeasure.h"
#include "support/TempDocumentsFolder.h"

using namespace lilvhost;
namespace am = audiomeasure;

namespace {

constexpr double kRate = 48000;
constexpr std::uint32_t kTempoDelay = 11;

// What the host does: where it sends its positions, the first one (with the
// first block) and, from `changeFrame` on, another (0: none).
struct HostTime {
  PositionPort port;
  Position first;
  std::size_t changeFrame;
  Position change;
  double echoTempo;  // the tempo the echo must follow
};

class Lv2TimeTest : public ::testing::TestWithParam<HostTime> {
 protected:
  void SetUp() override {
    ASSERT_NE(World::get().plugin, nullptr) << "the bundle is not in " TARVO_BINARY_DIR;
  }
  testsupport::TempDocumentsFolder documents;
};

// A click at 1.5 s through TEMPO DELAY at 1 (a half note on both channels):
// its echo comes two beats of the host's tempo later, 1.237 s at 97 beats a
// minute, also when the host is stopped between two steps and when the tempo
// changed while it was stopped.
TEST_P(Lv2TimeTest, TempoDelayEchoesTwoBeatsOfTheHostsTempo) {
  const HostTime host = GetParam();
  Instance instance(kRate);
  ASSERT_TRUE(instance);
  const LilvNode* init = World::get().preset("Init");
  ASSERT_NE(init, nullptr);
  LilvState* state = lilv_state_new_from_world(World::get().world, World::get().urids.map(), init);
  ASSERT_NE(state, nullptr);
  instance.open(state, false);  // no block yet: the first one carries the position
  lilv_state_free(state);

  const std::size_t click = 72000;
  const std::size_t echo = static_cast<std::size_t>(2.0 * 60.0 * kRate / host.echoTempo);
  am::Signal in = am::silence(click + echo + 4000);
  in[2 * click] = in[2 * click + 1] = 1.0f;
  const std::size_t frames = in.size() / 2;
  const std::uint32_t block = 512;
  am::Signal out(in.size());
  for (std::size_t start = 0; start < frames; start += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - start));
    if (start == 0) instance.addPosition(host.first, host.port);
    if (host.changeFrame > 0 && start <= host.changeFrame && host.changeFrame < start + n) {
      Position change = host.change;
      change.frame = static_cast<std::uint32_t>(host.changeFrame - start);
      instance.addPosition(change, host.port);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      instance.inL[i] = in[2 * (start + i)];
      instance.inR[i] = in[2 * (start + i) + 1];
    }
    instance.run(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      out[2 * (start + i)] = instance.outL[i];
      out[2 * (start + i) + 1] = instance.outR[i];
    }
    // The first block after a restore takes the ports as the state left
    // them; the host turns TEMPO DELAY up after it.
    instance.controls[kTempoDelay] = 1.0f;
  }
  std::size_t peak = click + 100;
  for (std::size_t f = click + 100; f < frames; ++f)
    if (std::fabs(out[2 * f]) > std::fabs(out[2 * peak])) peak = f;
  EXPECT_NEAR(static_cast<double>(peak - click), 2.0 * 60.0 * kRate / host.echoTempo, 1.5);
  EXPECT_GT(std::fabs(out[2 * peak]), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Lv2TimeTest,
    ::testing::Values(
        // Rolling at 97, positions on either port.
        HostTime{PositionPort::Time, {0, 97.0f, 1.0f, 0.0f, 0}, 0, {}, 97},
        HostTime{PositionPort::Events, {0, 97.0f, 1.0f, 0.0f, 0}, 0, {}, 97},
        // Started stopped between two steps.
        HostTime{PositionPort::Time, {0, 97.0f, 0.0f, 0.0333f, 0}, 0, {}, 97},
        // Stopped at 120 between two steps, then 97 while still stopped.
        HostTime{PositionPort::Time, {0, 120.0f, 0.0f, 0.0333f, 0}, 24000, {0, 97.0f, 0.0f, 0.0333f, 0}, 97},
        // Stopped on a step at 97, then 120 while still stopped.
        HostTime{PositionPort::Events, {0, 97.0f, 0.0f, 2.0f, 3}, 24100, {0, 120.0f, 0.0f, 2.0f, 3}, 120}));

}  // namespace
