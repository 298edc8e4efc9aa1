// The tempo-synchronised effects through the engine's own clock: the host's
// beat position, advanced block by block in floating point as hosts do, must
// place every step on the same frame whatever the block size, from a start in
// the middle of a bar, across a jump of the host's position, with blocks
// longer than a step; an effect switched on mid-stream must start the same at
// every block size; a host that stops must sound the same whatever block it
// stopped after, and so must one that locates while stopped or advances
// while stopped, and so must a playing host that jumps back by less than a
// block; the stop must end STUTTER's loop, and each take must loop its own
// music; and a stopped host must still set the delays' tempo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include "EngineTestDoubles.h"
#include "engine/TarvoFXEngine.h"
#include "tests/engine/EffectTestUtil.h"

namespace {

using effecttest::kCutter;
using effecttest::kDub;
using effecttest::kReverse;
using effecttest::kStutter;
using effecttest::kTempoDelay;

constexpr size_t kBlockSizes[] = {64, 256, 1000, 4096, 8192};

// One host session: the engine with one effect on, a host that starts at
// `startBeat` and, at `jumpFrame`, locates to `jumpBeat` (a host cuts its
// block there, so that every block size jumps on the same frame); the effect
// is switched on at `switchFrame` (0: from the start).
struct Session {
  int effect;
  float amount;
  double tempo;
  double rate;
  double startBeat;
  size_t jumpFrame;
  double jumpBeat;
  size_t switchFrame;
  size_t frames;
};

enum class Input { Sine, Constant };

std::vector<float> render(const Session& run, size_t blockFrames, Input input = Input::Sine) {
  TarvoFXEngine engine;
  engine.tempo = run.tempo;
  engine.sampleRate = run.rate;
  engine.playing = true;
  TFXScene& scene = engine.settings.preset.scenes[0];
  scene.volume = 0.857f;
  for (int i = 0; i < 16; ++i) scene.values[i] = engine.fx.effects[static_cast<size_t>(i)]->restValue();

  std::vector<float> out;
  out.reserve(run.frames * 2);
  FloatBuffer in, result;
  double beat = run.startBeat;
  size_t pos = 0;
  while (pos < run.frames) {
    size_t n = std::min(blockFrames, run.frames - pos);
    for (size_t event : {run.jumpFrame, run.switchFrame})
      if (event > pos) n = std::min(n, event - pos);
    if (pos == run.jumpFrame && run.jumpFrame > 0) beat = run.jumpBeat;
    scene.values[run.effect] = pos >= run.switchFrame ? run.amount : 0.0f;
    in.resize(n * 2);
    for (size_t f = 0; f < n; ++f) {
      const double t = static_cast<double>(pos + f) / run.rate;
      const double v = input == Input::Sine ? 0.5 * std::sin(2 * std::numbers::pi * 441.0 * t) : 1.0;
      in[2 * f] = in[2 * f + 1] = static_cast<float>(v);
    }
    result.assign(in.size(), 0.0f);
    engine.beatPosition = beat;
    engine.process(in, result, 2);
    beat += static_cast<double>(n) * run.tempo / 60.0 / run.rate;
    out.insert(out.end(), result.begin(), result.end());
    pos += n;
  }
  return out;
}

// The largest difference from `reference` over frames [from, to) and the
// frame where it lies.
std::pair<double, size_t> worstDifference(const std::vector<float>& out,
                                          const std::vector<float>& reference, size_t from = 0,
                                          size_t to = SIZE_MAX) {
  double worst = 0;
  size_t at = 0;
  const size_t end = std::min({out.size(), reference.size(), to < SIZE_MAX / 2 ? 2 * to : SIZE_MAX});
  for (size_t i = 2 * from; i < end; ++i) {
    const double d = std::fabs(static_cast<double>(out[i]) - reference[i]);
    if (d > worst) {
      worst = d;
      at = i / 2;
    }
  }
  return {worst, at};
}

void expectSameAtEveryBlockSize(const Session& run) {
  const std::vector<float> reference = render(run, 1);
  for (size_t block : kBlockSizes) {
    const std::vector<float> out = render(run, block);
    ASSERT_EQ(out.size(), reference.size());
    const auto [worst, at] = worstDifference(out, reference);
    EXPECT_LE(worst, 1e-6) << "blocks of " << block << ", worst at frame " << at;
  }
}

class EngineClock : public ::testing::TestWithParam<Session> {};

// From the middle of a bar, across a jump to a place between two steps; at
// 97 and 174 beats a minute no step falls on a whole frame, at 120 and 48 kHz
// every step does (and at 44.1 kHz every second one), where the host's
// rounded position must not make a step come a block early or late.
TEST_P(EngineClock, BlockSizeDoesNotChangeTheOutput) { expectSameAtEveryBlockSize(GetParam()); }

constexpr size_t kJump = 30011;

INSTANTIATE_TEST_SUITE_P(
    CutterAndReverse, EngineClock,
    ::testing::Values(Session{kCutter, 1.0f, 120, 48000, 2.75, kJump, 9.3, 0, 60000},
                      Session{kCutter, 0.5f, 120, 44100, 2.75, kJump, 9.3, 0, 60000},
                      Session{kCutter, 1.0f, 97, 44100, 2.7183, kJump, 9.3, 0, 60000},
                      Session{kCutter, 0.3f, 97, 48000, 2.7183, kJump, 1.0, 0, 60000},
                      Session{kCutter, 1.0f, 174, 44100, 2.7183, kJump, 9.3, 0, 60000},
                      Session{kCutter, 0.8f, 174, 48000, 2.75, kJump, 1.0, 0, 60000},
                      Session{kReverse, 0.1f, 120, 48000, 2.75, kJump, 9.3, 0, 60000},
                      Session{kReverse, 0.5f, 120, 44100, 2.75, kJump, 9.3, 0, 60000},
                      Session{kReverse, 0.1f, 97, 44100, 2.7183, kJump, 1.0, 0, 60000},
                      Session{kReverse, 0.5f, 97, 48000, 2.7183, kJump, 9.3, 0, 60000},
                      Session{kReverse, 0.1f, 174, 44100, 2.7183, kJump, 9.3, 0, 60000},
                      Session{kReverse, 0.5f, 174, 48000, 2.75, kJump, 1.0, 0, 60000},
                      // A count-in: the host starts before the song's first beat.
                      Session{kCutter, 1.0f, 120, 48000, -1.5, kJump, -0.75, 0, 60000},
                      Session{kReverse, 0.1f, 97, 44100, -1.3, kJump, 9.3, 0, 60000}));

// Switched on mid-stream (here at a frame a host's block starts on, mid-step),
// an effect sounds the same at every block size.
INSTANTIATE_TEST_SUITE_P(
    SwitchedOnMidStream, EngineClock,
    ::testing::Values(Session{kCutter, 1.0f, 120, 48000, 0.0, 0, 0.0, 24576, 60000},
                      Session{kCutter, 0.5f, 97, 44100, 2.7183, 0, 0.0, 20011, 60000},
                      Session{kDub, 0.5f, 120, 48000, 0.0, 0, 0.0, 24576, 60000},
                      Session{kDub, 1.0f, 174, 44100, 2.7183, 0, 0.0, 20011, 60000},
                      Session{kStutter, 0.5f, 120, 48000, 0.0, 0, 0.0, 24576, 60000},
                      Session{kStutter, 1.0f, 97, 44100, 2.7183, 0, 0.0, 20011, 60000}));

// The frames where the output rises through half of its full level: the
// openings of CUTTER's cuts on a constant input.
std::vector<size_t> openings(const std::vector<float>& out, size_t from) {
  std::vector<size_t> at;
  for (size_t f = std::max<size_t>(from, 1); f < out.size() / 2; ++f)
    if (out[2 * f - 2] < 0.5f && out[2 * f] >= 0.5f) at.push_back(f);
  return at;
}

// CUTTER's cuts open on the host's bar: at 32 cuts a bar every eighth of a
// beat, counted from the host's position, also after the host jumped to a
// place between two steps. Each opening lies the same short glide after its
// cut's start.
TEST(EngineClock, CutterOpensOnTheHostsBarAfterAJump) {
  const Session run{kCutter, 1.0f, 120, 48000, 2.75, kJump, 9.3, 0, 60000};
  const double beatFrames = run.rate * 60.0 / run.tempo;
  for (size_t block : {size_t{1}, size_t{256}, size_t{8192}}) {
    const std::vector<float> out = render(run, block, Input::Constant);
    // After the engine's fade-in, before the jump; then from the first step
    // after the jump (beat 9.5: until then the pattern runs on from before).
    const size_t firstStep = kJump + static_cast<size_t>(0.2 * beatFrames);
    for (const auto& [from, to, startFrame, startBeat] :
         {std::tuple{size_t{2000}, kJump, size_t{0}, run.startBeat},
          std::tuple{firstStep + 100, run.frames, kJump, run.jumpBeat}}) {
      const std::vector<size_t> seen = openings(out, from);
      size_t counted = 0;
      for (size_t f : seen) {
        if (f >= to) break;
        // Frames since the latest cut start on the host's grid of eighths.
        const double beat = startBeat + static_cast<double>(f - startFrame) / beatFrames;
        const double sinceCut = (beat * 8.0 - std::floor(beat * 8.0)) / 8.0 * beatFrames;
        EXPECT_GT(sinceCut, 40.0) << "blocks of " << block << ", opening at frame " << f;
        EXPECT_LT(sinceCut, 120.0) << "blocks of " << block << ", opening at frame " << f;
        ++counted;
      }
      const double cuts = static_cast<double>(to - from) / (beatFrames / 8.0);
      EXPECT_NEAR(static_cast<double>(counted), cuts, 1.0) << "blocks of " << block;
    }
  }
}

// The steps each block ticks, on their own frames: every step inside a long
// block; a stopped host reaches none ahead of it and ticks the one it stands
// on once (until it jumps back or starts), also where it locates, unless it
// advances while stopped.
TEST(EngineClock, TicksEveryStepOnceOnItsFrame) {
  struct Block {
    double beat;
    bool playing;
    int frames;
  };
  struct Tick {
    int block, step, offset;
  };
  struct Case {
    const char* what;
    double tempo, rate;
    std::vector<Block> blocks;
    std::vector<Tick> ticks;
  };
  // 174 beats a minute at 44.1 kHz: a step is 3801.72 frames.
  const Case cases[] = {
      {"steps 1 and 2 in one long block", 174, 44100, {{0.1, true, 8192}},
       {{0, 1, 2281}, {0, 2, 6082}}},
      {"from a step, three in one block", 174, 44100,
       {{0.25, true, 8192}, {0.25 + 8192 * 174 / 2646000.0, true, 8192}},
       {{0, 1, 0}, {0, 2, 3801}, {0, 3, 7603}, {1, 4, 3213}, {1, 5, 7014}}},
      {"standing on a step, then rolling from it", 120, 48000,
       {{2.0, false, 256}, {2.0, false, 256}, {2.0, false, 256}, {2.0, true, 256}},
       {{0, 8, 0}, {3, 8, 0}}},
      {"stopped just before a step, in long blocks", 120, 48000,
       {{3.99, false, 8192}, {3.99, false, 8192}}, {}},
      {"rolling from just before a step", 120, 48000,
       {{3.99, false, 8192}, {3.99, true, 8192}}, {{1, 0, 240}, {1, 1, 6240}}},
      {"a jump back to the same place", 120, 48000,
       {{2.0, true, 256}, {1.0, true, 256}, {2.0, true, 256}, {2.0, true, 256}},
       {{0, 8, 0}, {1, 4, 0}, {2, 8, 0}}},
      // Back to a place inside the last block, before its step 2: step 2 is
      // ticked again.
      {"a jump back inside the last block", 120, 48000,
       {{0.3, true, 8192}, {0.45, true, 8192}}, {{0, 2, 4800}, {1, 2, 1200}, {1, 3, 7200}}},
      // The host's rounding puts the next block 0.4 frames before where the
      // last one ended, after step 2 on its last frame: no jump back.
      {"a block a hair before where the last one ended", 120, 48000,
       {{0.5 - 8191.8 / 24000, true, 8192}, {0.5 - 0.2 / 24000, true, 8192}},
       {{0, 1, 2191}, {0, 2, 8191}, {1, 3, 6000}}},
      // A count-in: the host's rounding puts the block a hair past step -2
      // (14 in the bar before the song), which is ticked on the block's start.
      {"a count-in block a hair past a step", 120, 48000,
       {{-0.5 + 1e-12, true, 256}, {-0.5 + 256 / 24000.0, true, 8192}},
       {{0, 14, 0}, {1, 15, 5744}}},
      // Stopped where the playing block ended, 704 frames short of step 2:
      // the stopped block reaches nothing.
      {"stopped after a playing block", 120, 48000,
       {{0.3, true, 4096}, {0.3 + 4096 / 24000.0, false, 4096}, {0.3 + 4096 / 24000.0, false, 4096}},
       {}},
      // A click on the timeline while stopped: step 5 lies 120 frames into
      // the block, and is not reached.
      {"located forward while stopped", 120, 48000,
       {{0.3, false, 8192}, {1.245, false, 8192}, {1.245, false, 8192}}, {}},
      {"located onto a step while stopped", 120, 48000,
       {{0.3, false, 8192}, {1.25, false, 8192}, {1.25, false, 8192}}, {{1, 5, 0}}},
      // Standing, then moving by each block's frames while stopped: ticked as
      // if playing, also after the host jumps back.
      {"advancing while stopped, located back", 120, 48000,
       {{0.3, false, 256}, {0.3 + 256 / 24000.0, false, 8192}, {0.24, false, 8192}},
       {{1, 2, 4544}, {2, 1, 240}, {2, 2, 6240}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TarvoFXEngine engine;
    enginetest::Journal journal;
    enginetest::installRecorders(engine, journal);
    engine.tempo = c.tempo;
    engine.sampleRate = c.rate;
    std::vector<Tick> seen;
    for (size_t b = 0; b < c.blocks.size(); ++b) {
      const Block& block = c.blocks[b];
      journal.clear();
      engine.beatPosition = block.beat;
      engine.playing = block.playing;
      FloatBuffer in(static_cast<size_t>(block.frames) * 2), out(in.size());
      engine.process(in, out, 2);
      for (const auto& t : journal.ticks)
        if (t.effect == 0) seen.push_back({static_cast<int>(b), t.step, t.offset});
    }
    ASSERT_EQ(seen.size(), c.ticks.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].block, c.ticks[i].block) << i;
      EXPECT_EQ(seen[i].step, c.ticks[i].step) << i;
      EXPECT_EQ(seen[i].offset, c.ticks[i].offset) << i;
    }
  }
}

// A host that stops, locates and plays again: from frame `at` on it reports
// `playing` and stands at `beat` (NaN: where it is); its position moves with
// the frames while it plays, and while stopped when it `advances`. A host
// cuts its block at each of these events, so every block size meets them on
// the same frame.
constexpr double kHere = std::numeric_limits<double>::quiet_NaN();
struct HostEvent {
  size_t at;
  bool playing;
  double beat = kHere;
  bool advances = false;
};
struct HostRun {
  const char* what;
  int effect;
  float amount;
  double tempo;
  double rate;
  std::vector<HostEvent> events;  // the first at frame 0
  size_t frames;
};

// The run in blocks of `sizes` (the last repeated), the effect at `amount`.
std::vector<float> renderHost(const HostRun& c, const std::vector<size_t>& sizes, float amount) {
  TarvoFXEngine engine;
  engine.tempo = c.tempo;
  engine.sampleRate = c.rate;
  TFXScene& scene = engine.settings.preset.scenes[0];
  scene.volume = 0.857f;
  for (int i = 0; i < 16; ++i) scene.values[i] = engine.fx.effects[static_cast<size_t>(i)]->restValue();
  scene.values[c.effect] = amount;
  std::vector<float> out;
  out.reserve(c.frames * 2);
  FloatBuffer in, result;
  // The host stands at `beat` at frame `from`, moving from there when `moves`.
  double beat = 0;
  size_t from = 0;
  bool moves = false;
  auto position = [&](size_t frame) {
    return moves ? beat + static_cast<double>(frame - from) * c.tempo / 60.0 / c.rate : beat;
  };
  size_t pos = 0, next = 0;  // next: the first event still to come
  for (size_t b = 0; pos < c.frames; ++b) {
    for (; next < c.events.size() && c.events[next].at <= pos; ++next) {
      const HostEvent& e = c.events[next];
      beat = std::isnan(e.beat) ? position(pos) : e.beat;
      from = pos;
      moves = e.playing || e.advances;
      engine.playing = e.playing;
    }
    size_t n = std::min(sizes[std::min(b, sizes.size() - 1)], c.frames - pos);
    if (next < c.events.size()) n = std::min(n, c.events[next].at - pos);
    in.resize(n * 2);
    for (size_t f = 0; f < n; ++f) {
      const double t = static_cast<double>(pos + f) / c.rate;
      in[2 * f] = in[2 * f + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 441.0 * t));
    }
    result.assign(in.size(), 0.0f);
    engine.beatPosition = position(pos);
    engine.process(in, result, 2);
    out.insert(out.end(), result.begin(), result.end());
    pos += n;
  }
  return out;
}

// Block sizes for the runs against blocks of 1 frame; 0 stands for blocks of
// random sizes.
constexpr size_t kAnySizes[] = {2, 17, 64, 1000, 4096, 5000, 8192, 0, 0};

// From 1 to `below`, the same sequence on every run.
struct RandomSizes {
  std::uint32_t seed;
  size_t operator()(size_t below) {
    seed = seed * 1664525u + 1013904223u;
    return 1 + static_cast<size_t>(seed >> 8) % below;
  }
  // The sizes to run for an entry of kAnySizes.
  std::vector<size_t> blocks(size_t size) {
    if (size != 0) return {size};
    std::vector<size_t> sizes;
    for (int b = 0; b < 16; ++b) sizes.push_back((*this)(8192));
    return sizes;
  }
};

// A host that stops where its last block ended sounds the same whatever the
// size of that block: the effects that follow the clock, run with a host that
// plays one block (or a few of random sizes) and then stops at the position
// it reached, against the same host in blocks of 1 frame.
struct StopCase {
  int effect;
  float amount;
  double tempo;
  double rate;
  double startBeat;
};

TEST(EngineClock, StoppingSoundsTheSameAfterABlockOfAnySize) {
  const StopCase cases[] = {
      {kStutter, 0.5f, 120, 48000, 0.3}, {kStutter, 1.0f, 97, 44100, 2.7183},
      {kStutter, 0.7f, 300, 96000, 0.3}, {kReverse, 0.1f, 120, 48000, 0.3},
      {kReverse, 0.5f, 174, 44100, 1.1},  {kReverse, 0.1f, 60, 96000, 0.3},
      {kCutter, 1.0f, 120, 48000, 0.3},   {kCutter, 0.5f, 97, 44100, 2.7183},
      {kCutter, 1.0f, 300, 96000, 0.3},
  };
  RandomSizes random{12345};
  for (const StopCase& c : cases) {
    for (size_t size : kAnySizes) {
      std::vector<size_t> sizes;
      size_t playedBlocks = 1;
      if (size == 0) {
        playedBlocks = 1 + random(3);
        for (size_t b = 0; b < playedBlocks + 4; ++b) sizes.push_back(random(8192));
      } else {
        sizes = {size};
      }
      size_t played = 0;
      for (size_t b = 0; b < playedBlocks; ++b) played += sizes[std::min(b, sizes.size() - 1)];
      const size_t total = played + std::max<size_t>(sizes.back(), 2048) + 2048;
      const HostRun run{"", c.effect, c.amount, c.tempo, c.rate,
                        {{0, true, c.startBeat}, {played, false}}, total};
      const std::vector<float> reference = renderHost(run, {1}, c.amount);
      const std::vector<float> out = renderHost(run, sizes, c.amount);
      const auto [worst, at] = worstDifference(out, reference);
      EXPECT_LE(worst, 1e-6) << "effect " << c.effect << " at " << c.tempo << " BPM, " << c.rate
                             << " Hz, played " << played << " frames in " << playedBlocks
                             << " blocks of " << sizes[0] << "..., worst at frame " << at;
    }
  }
}

// A stopped host that locates (a click on the timeline) ticks only a step it
// lands on, one that advances its position while stopped ticks as a playing
// one, and a playing host that jumps back by less than a block ticks again
// the steps it passes again: at every block size the effects sound as with
// blocks of 1 frame. At 120 beats a minute and 48 kHz a step is 6000 frames, a beat
// 24000; at 97 and 44.1 kHz a step is 6819.6 frames, at 174 3801.7.
TEST(EngineClock, StopsAndLocatesSoundTheSameAtEveryBlockSize) {
  const double frame120 = 1.0 / 24000, frame174 = 174.0 / 60.0 / 44100.0;  // in beats
  const HostRun runs[] = {
      // Stopped mid-step, located 120 frames before a step, playing from there.
      {"stop, locate, play", kReverse, 0.1f, 120, 48000,
       {{0, true, 0.3}, {15000, false}, {25000, false, 1.245}, {40000, true}}, 52000},
      {"stop, locate, play", kStutter, 0.5f, 120, 48000,
       {{0, true, 0.3}, {15000, false}, {25000, false, 1.245}, {40000, true}}, 52000},
      // A step 4092 frames after the locate.
      {"stop, locate, play", kCutter, 1.0f, 97, 44100,
       {{0, true, 2.7183}, {15011, false}, {25000, false, 5.6}, {40000, true}}, 52000},
      // A step 3600 frames after the locate.
      {"located forward between two steps", kStutter, 1.0f, 120, 48000,
       {{0, false, 0.3}, {5000, false, 1.1}}, 20000},
      {"located forward 120 frames before a step", kCutter, 1.0f, 120, 48000,
       {{0, false, 0.3}, {5000, false, 1.245}}, 20000},
      {"located onto a step", kReverse, 0.1f, 120, 48000, {{0, false, 0.3}, {5000, false, 1.25}},
       20000},
      {"located a frame before a step", kStutter, 1.0f, 120, 48000,
       {{0, false, 0.3}, {5000, false, 1.25 - frame120}}, 20000},
      {"located forward, then back between steps, onto a step, a frame before one", kCutter, 1.0f,
       174, 44100,
       {{0, false, 0.3},
        {5000, false, 2.2},
        {15000, false, 1.245},
        {25000, false, 0.75},
        {35000, false, 0.5 - frame174}},
       45000},
      // The clock learns that a stopped host advances from its second block:
      // here the first lasts one frame.
      {"advancing while stopped, located back and forward", kCutter, 1.0f, 120, 48000,
       {{0, false, 0.3, true}, {1, false, kHere, true}, {20000, false, 0.49, true},
        {32000, false, 2.2, true}},
       44000},
      {"advancing while stopped, located back", kReverse, 0.1f, 97, 44100,
       {{0, false, 2.7183, true}, {1, false, kHere, true}, {20011, false, 1.3, true}}, 35000},
      // Playing, back by less than a long block: 1900 frames over the step
      // at beat 3, 6400 frames over the one at 3.25, 4097 frames over the one
      // at 2.75 (at 97 beats a minute).
      {"playing, a short jump back", kCutter, 1.0f, 120, 48000,
       {{0, true, 1.75}, {31000, true, 2.9625}}, 45000},
      {"playing, a short jump back", kCutter, 1.0f, 120, 48000,
       {{0, true, 1.75}, {40000, true, 3.15}}, 52000},
      {"playing, a short jump back", kReverse, 0.1f, 97, 44100,
       {{0, true, 1.75}, {30011, true, 2.7}}, 45000},
  };
  RandomSizes random{2024};
  for (const HostRun& c : runs) {
    const std::vector<float> reference = renderHost(c, {1}, c.amount);
    for (size_t size : kAnySizes) {
      const std::vector<size_t> sizes = random.blocks(size);
      const auto [worst, at] = worstDifference(renderHost(c, sizes, c.amount), reference);
      EXPECT_LE(worst, 1e-6) << c.what << ", effect " << c.effect << ", blocks of " << sizes[0]
                             << "..., worst at frame " << at;
    }
  }
}

// Stopping the transport ends STUTTER's loop where it stops, also between two
// steps and when it stays stopped: its mix falls by 0.01 a frame, and 101
// frames after the stop the output is the dry signal's (STUTTER at rest), at
// every block size, until the transport plays again, which captures anew.
TEST(EngineClock, StopEndsTheStutterLoopAtEveryBlockSize) {
  struct StutterStop {
    HostRun run;
    size_t stop;
    size_t playsAgain = SIZE_MAX;
  };
  const StutterStop cases[] = {
      // Stopped mid-step, the position frozen.
      {{"stopped mid-step", kStutter, 1.0f, 120, 48000, {{0, true, 0.0}, {20500, false}}, 32000},
       20500},
      // A step 3903 frames after the stop.
      {{"stopped mid-step", kStutter, 0.5f, 97, 44100, {{0, true, 0.3}, {22011, false}}, 36000},
       22011},
      {{"stopped on a step", kStutter, 0.5f, 120, 48000, {{0, true, 0.3}, {16800, false}}, 28000},
       16800},
      {{"stop, locate, play", kStutter, 0.5f, 120, 48000,
        {{0, true, 0.3}, {15000, false}, {25000, false, 1.245}, {40000, true}}, 52000},
       15000, 40000},
  };
  RandomSizes random{777};
  for (const StutterStop& c : cases) {
    const std::vector<float> dry = renderHost(c.run, {1}, 0.0f);
    for (size_t size : {size_t{1}, size_t{2}, size_t{17}, size_t{64}, size_t{1000}, size_t{4096},
                        size_t{5000}, size_t{8192}, size_t{0}}) {
      const std::vector<size_t> sizes = random.blocks(size);
      const std::vector<float> out = renderHost(c.run, sizes, c.run.amount);
      // The loop sounds until the stop...
      EXPECT_GT(worstDifference(out, dry, 0, c.stop).first, 0.1) << c.run.what;
      // ...is gone 101 frames after it...
      const auto [worst, at] = worstDifference(out, dry, c.stop + 101, c.playsAgain);
      EXPECT_LE(worst, 1e-6) << c.run.what << " at " << c.run.tempo << " BPM, blocks of "
                             << sizes[0] << "..., worst at frame " << at;
      // ...and comes back when the music plays again.
      if (c.playsAgain != SIZE_MAX) {
        EXPECT_GT(worstDifference(out, dry, c.playsAgain).first, 0.1) << c.run.what;
      }
    }
  }
}

// STUTTER in a host's takes. A stretch of a session: the host stands at (or
// plays from) `beat` for `frames` frames, with music or silence coming in,
// and STUTTER at `amount`.
struct Stretch {
  size_t frames;
  bool playing;
  double beat;
  bool music;
  float amount;
};

// Music that never repeats: a chirp from 200 to 2000 Hz over ten seconds,
// a function of the session's frame.
float chirpAt(size_t frame, double rate) {
  const double t = static_cast<double>(frame) / rate;
  return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (200.0 * t + 90.0 * t * t)));
}

// The stretches in blocks of `block` (cut where a stretch starts), the first
// of them starting at the session's frame `first`, by a new engine.
std::vector<float> renderStretches(const std::vector<Stretch>& stretches, size_t block, size_t first) {
  constexpr double kTempo = 120, kRate = 48000;
  TarvoFXEngine engine;
  engine.tempo = kTempo;
  engine.sampleRate = kRate;
  TFXScene& scene = engine.settings.preset.scenes[0];
  scene.volume = 0.857f;
  for (int i = 0; i < 16; ++i) scene.values[i] = engine.fx.effects[static_cast<size_t>(i)]->restValue();
  std::vector<float> out;
  FloatBuffer in, result;
  size_t frame = first;
  for (const Stretch& s : stretches) {
    engine.playing = s.playing;
    scene.values[kStutter] = s.amount;
    for (size_t pos = 0; pos < s.frames; pos += block) {
      const size_t n = std::min(block, s.frames - pos);
      in.resize(n * 2);
      for (size_t f = 0; f < n; ++f)
        in[2 * f] = in[2 * f + 1] = s.music ? chirpAt(frame + pos + f, kRate) : 0.0f;
      result.assign(in.size(), 0.0f);
      engine.beatPosition = s.playing ? s.beat + static_cast<double>(pos) * kTempo / 60.0 / kRate : s.beat;
      engine.process(in, result, 2);
      out.insert(out.end(), result.begin(), result.end());
    }
    frame += s.frames;
  }
  return out;
}

// STUTTER captures only while the transport plays: each take's first step
// starts a loop of that take's music, whatever STUTTER heard (or looped)
// while the host stood still. Each take sounds as the same take played by
// an engine whose start-up fades are over (it stood still in silence first)
// and that switches STUTTER on as it starts to play on that step, at every
// block size, once STUTTER's mix has faded in (100 frames, in which what
// the loop last played may still end).
TEST(EngineClock, StutterLoopsTheMusicOfEveryTake) {
  struct Session {
    const char* what;
    std::vector<Stretch> stretches;
    std::vector<size_t> takes;  // the stretches that are takes
  };
  // At 120 beats a minute and 48 kHz a beat is 24000 frames.
  const Session sessions[] = {
      {"stopped on a step, take, stop, take",
       {{24000, false, 0.0, false, 1.0f},
        {96000, true, 0.0, true, 1.0f},
        {24000, false, 4.0, false, 1.0f},
        {96000, true, 4.0, true, 1.0f}},
       {1, 3}},
      {"at 0.6: stopped on a step, take, stop, take from another step",
       {{24000, false, 2.0, false, 0.6f},
        {48000, true, 2.0, true, 0.6f},
        {24000, false, 4.0, false, 0.6f},
        {48000, true, 5.25, true, 0.6f}},
       {1, 3}},
      {"switched on while stopped, located onto a step, played",
       {{5000, false, 0.3, false, 0.0f},
        {5000, false, 0.3, false, 1.0f},
        {10000, false, 1.25, false, 1.0f},
        {48000, true, 1.25, true, 1.0f}},
       {3}},
  };
  constexpr size_t kSettle = 8000;  // a new engine's fades are over
  for (const Session& s : sessions) {
    for (size_t block : {size_t{64}, size_t{1024}, size_t{8192}}) {
      const std::vector<float> out = renderStretches(s.stretches, block, 0);
      for (size_t take : s.takes) {
        size_t first = 0;
        for (size_t i = 0; i < take; ++i) first += s.stretches[i].frames;
        const Stretch& t = s.stretches[take];
        auto settledThen = [&](const Stretch& stretch) {
          const std::vector<float> all =
              renderStretches({{kSettle, false, t.beat, false, 0.0f}, stretch}, block, first - kSettle);
          return std::vector<float>(all.begin() + 2 * kSettle, all.end());
        };
        const std::vector<float> reference = settledThen(t);
        const std::vector<float> heard(out.begin() + static_cast<std::ptrdiff_t>(2 * first),
                                       out.begin() + static_cast<std::ptrdiff_t>(2 * (first + t.frames)));
        const auto [worst, at] = worstDifference(heard, reference, 100);
        EXPECT_LE(worst, 1e-6) << s.what << ", take " << take << ", blocks of " << block
                               << ", worst at frame " << at;
        // A loop of the music, not the dry take.
        const std::vector<float> dry = settledThen({t.frames, true, t.beat, true, 0.0f});
        EXPECT_GT(worstDifference(reference, dry).first, 0.3) << s.what << ", take " << take;
      }
    }
  }
}

// The rules an effect applies once per block (REVERB's glide of its level by
// 0.8 a block, PITCH's count of neutral blocks before it fades, VIBROFLANGE's
// check for a faded, neutral block that passes untouched) run once in a
// block that the clock cuts at a step, too: the release after the amount
// returns to rest sounds the same with the host playing (a step in most
// blocks) and stopped between two steps (none).
TEST(EngineClock, RulesPerBlockRunOnceInABlockWithAStep) {
  struct Release {
    int effect;
    float on, rest;
  };
  const Release cases[] = {{effecttest::kReverb, 1.0f, 0.0f},
                           {effecttest::kPitch, 1.0f, 0.5f},
                           {effecttest::kVibroFlange, 1.0f, 0.5f}};
  constexpr size_t kBlock = 4096, kOnBlocks = 8, kBlocks = 40;
  for (const Release& c : cases) {
    std::vector<float> outs[2];
    for (bool playing : {true, false}) {
      TarvoFXEngine engine;
      engine.tempo = 120;
      engine.sampleRate = 48000;  // a step every 6000 frames
      engine.playing = playing;
      TFXScene& scene = engine.settings.preset.scenes[0];
      FloatBuffer in(kBlock * 2), result;
      for (size_t b = 0; b < kBlocks; ++b) {
        scene.values[c.effect] = b < kOnBlocks ? c.on : c.rest;
        for (size_t f = 0; f < kBlock; ++f) {
          const double t = static_cast<double>(b * kBlock + f) / 48000.0;
          in[2 * f] = in[2 * f + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 441.0 * t));
        }
        result.assign(in.size(), 0.0f);
        engine.beatPosition = playing ? 0.3 + static_cast<double>(b * kBlock) / 24000.0 : 0.3;
        engine.process(in, result, 2);
        outs[playing ? 0 : 1].insert(outs[playing ? 0 : 1].end(), result.begin(), result.end());
      }
    }
    const auto [worst, at] = worstDifference(outs[0], outs[1]);
    EXPECT_LE(worst, 1e-6) << "effect " << c.effect << ", worst at frame " << at;
  }
}

// Tempi so high that several steps fall on one frame tick at most once a
// frame, each on a later frame, and the block ends.
TEST(EngineClock, AbsurdTempoTicksAtMostOncePerFrame) {
  for (double tempo : {1e6, 1e12, 3e38}) {
    TarvoFXEngine engine;
    enginetest::Journal journal;
    enginetest::installRecorders(engine, journal);
    engine.tempo = tempo;
    engine.sampleRate = 48000;
    engine.playing = true;
    engine.beatPosition = 1.3;
    FloatBuffer in(512), out(512);
    engine.process(in, out, 2);
    int previous = -1;
    for (const auto& t : journal.ticks) {
      if (t.effect != 0) continue;
      EXPECT_GT(t.offset, previous) << tempo;
      EXPECT_LT(t.offset, 256) << tempo;
      previous = t.offset;
    }
  }
}

// A stopped host (the position stands still, on a step or between two) still
// gives TEMPO DELAY its tempo: at amount 1 the echo of a click comes a half
// note later; a tempo changed while stopped moves it.
TEST(EngineClock, TempoDelayFollowsAStoppedHostsTempo) {
  struct Stopped {
    double beat;
    double tempo;
    double newTempo;  // from the click on
    double rate;
    size_t block;
  };
  const Stopped cases[] = {{0.0333, 97, 97, 44100, 256},  {0.0333, 120, 97, 44100, 4096},
                           {2.0, 97, 120, 48000, 64},     {3.99, 120, 60, 48000, 8192},
                           {0.0, 120, 97, 48000, 1000}};
  for (const Stopped& c : cases) {
    TarvoFXEngine engine;
    engine.sampleRate = c.rate;
    engine.playing = false;
    engine.beatPosition = c.beat;
    TFXScene& scene = engine.settings.preset.scenes[0];
    scene.volume = 0.857f;
    for (int i = 0; i < 16; ++i) scene.values[i] = engine.fx.effects[static_cast<size_t>(i)]->restValue();
    scene.values[kTempoDelay] = 1.0f;
    const size_t click = 20000;
    const size_t echo = click + static_cast<size_t>(2.0 * 60.0 * c.rate / c.newTempo);
    const size_t total = echo + 2000;
    std::vector<float> out;
    FloatBuffer in, result;
    for (size_t pos = 0; pos < total; pos += c.block) {
      const size_t n = std::min(c.block, total - pos);
      engine.tempo = pos + n > click ? c.newTempo : c.tempo;
      in.assign(n * 2, 0.0f);
      if (click >= pos && click < pos + n) in[2 * (click - pos)] = in[2 * (click - pos) + 1] = 1.0f;
      result.assign(in.size(), 0.0f);
      engine.process(in, result, 2);
      out.insert(out.end(), result.begin(), result.end());
    }
    size_t loudest = click + 100;
    for (size_t f = click + 100; f < total; ++f)
      if (std::fabs(out[2 * f]) > std::fabs(out[2 * loudest])) loudest = f;
    EXPECT_NEAR(static_cast<double>(loudest), static_cast<double>(echo), 2.0)
        << "stopped at beat " << c.beat << ", tempo " << c.tempo << " then " << c.newTempo;
    EXPECT_GT(std::fabs(out[2 * loudest]), 0.1f);
  }
}

}  // namespace
