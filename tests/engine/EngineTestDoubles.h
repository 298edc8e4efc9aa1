#pragma once

// Stand-ins for the sixteen effects, so engine tests observe the clock, the
// processing order and what the effects are given, independent of any
// effect's own sound.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/TarvoFXEngine.h"
#include "engine/effects/ChainEffect.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace enginetest {

struct Tick {
  int effect;
  int step;
  int offset;  // frames from the start of the block (since the journal was cleared)
  bool playing;
};

// Shared by the recorders of one engine.
struct Journal {
  std::vector<Tick> ticks;
  std::vector<int> processed;  // effect numbers in processing order
  std::vector<float> amounts;  // the amount each process call read
  bool sawNonFinite = false;
  unsigned csr = 0;  // floating-point control seen inside process (x86)
  // Frames each effect processed since the last clear: the engine may hand
  // a block over in pieces, a tick's place being where its piece starts.
  long framesDone[16] = {};
  void clear() {
    std::fill(std::begin(framesDone), std::end(framesDone), 0L);
    ticks.clear();
    processed.clear();
    amounts.clear();
    sawNonFinite = false;
  }
};

// Leaves the block alone and writes down everything it is given. Storage is
// reserved up front so recording allocates nothing.
class RecordingEffect : public ChainEffect {
 public:
  RecordingEffect(AudioSettings& settings, int index, std::string name, bool bipolar,
                  Journal& journal)
      : ChainEffect(settings, index), name(std::move(name)), bipolar(bipolar), journal(journal) {}

  std::string getName() override { return name; }
  bool isBipolar() override { return bipolar; }
  void tick(int step, int offset, bool playing) override {
    const long done = index >= 0 && index < 16 ? journal.framesDone[index] : 0;
    journal.ticks.push_back({index, step, offset + static_cast<int>(done), playing});
  }
  void process(FloatBuffer& buffer) override {
    journal.processed.push_back(index);
    journal.amounts.push_back(amount());
    if (index >= 0 && index < 16) journal.framesDone[index] += static_cast<long>(buffer.size() / 2);
    for (float v : buffer)
      if (!std::isfinite(v)) journal.sawNonFinite = true;
#if defined(__x86_64__) || defined(__i386__)
    journal.csr = _mm_getcsr();
#endif
  }

  std::string name;
  bool bipolar;
  Journal& journal;
};

// Puts recorders in place of the engine's sixteen effects.
inline void installRecorders(TarvoFXEngine& engine, Journal& journal) {
  journal.ticks.reserve(4096);
  journal.processed.reserve(4096);
  journal.amounts.reserve(4096);
  for (size_t i = 0; i < engine.fx.effects.size(); ++i) {
    auto& slot = engine.fx.effects[i];
    slot = std::make_shared<RecordingEffect>(engine.settings, static_cast<int>(i), slot->getName(),
                                             slot->isBipolar(), journal);
  }
}

inline FloatBuffer constantBlock(size_t samples, float value) {
  FloatBuffer b(samples);
  for (float& v : b) v = value;
  return b;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace enginetest
