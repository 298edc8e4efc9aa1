/*
 * Checks that OutputMeter::follow over a whole block and OutputMeter::frame applied one frame at a
 * time both track a double-precision envelope. The envelope rises with weight 0.009 while below
 * the sample's magnitude and falls with weight 0.0003 otherwise. The cases cover several signals,
 * frame counts from 0 up, strides 1 and 2, and three starting levels, and non-finite samples are
 * left out of the envelope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/OutputMeter.h"

TEST(OutputMeter, ABlockFollowsTheFrameByFrameRule) {
  struct Case {
    const char* name;
    float (*sample)(size_t i);
  };
  const Case cases[] = {
      {"silence", [](size_t) { return 0.0f; }},
      {"constant", [](size_t) { return 0.3f; }},
      {"noise and sine",
       [](size_t i) {
         const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
         return 0.25f * std::sin(0.0576f * static_cast<float>(i)) +
                0.25f * (static_cast<float>(h >> 8) / 16777216.0f - 0.5f);
       }},
      {"bursts", [](size_t i) { return (i / 300) % 2 ? 0.9f * std::sin(0.3f * static_cast<float>(i)) : 0.0f; }},
      {"slow swell", [](size_t i) { return static_cast<float>(i % 3000) / 3000.0f; }},
      {"decaying clicks", [](size_t i) { return i % 97 == 0 ? 1.0f / static_cast<float>(1 + i / 97) : 0.0f; }},
      {"not finite here and there",
       [](size_t i) {
         if (i % 61 == 7) return std::numeric_limits<float>::quiet_NaN();
         if (i % 89 == 3) return -std::numeric_limits<float>::infinity();
         return 0.5f * std::sin(0.01f * static_cast<float>(i));
       }},
  };
  for (const Case& c : cases) {
    for (size_t stride : {1u, 2u}) {
      for (size_t frames : {0u, 5u, 16u, 17u, 256u, 4001u}) {
        std::vector<float> x(frames * stride);
        // With stride 2, each frame's second value is taken 7 samples further on, so reading the
        // wrong channel would drift away from a reference built only from x[f * stride].
        for (size_t i = 0; i < x.size(); ++i) x[i] = c.sample(i / stride + 7 * (i % stride));
        for (float start : {0.0f, 0.2f, 1.0f}) {
          double exact = start;
          float byFrame = start;
          for (size_t f = 0; f < frames; ++f) {
            const float a = std::fabs(x[f * stride]);
            byFrame = OutputMeter::frame(byFrame, a);
            // A NaN or infinite sample leaves the reference unchanged, so frame must pass over it
            // the same way to stay within the bound.
            if (!std::isfinite(a)) continue;
            // From a start of 0, a first magnitude of 0.3 gives 0 * 0.991 + 0.3 * 0.009 = 0.0027.
            exact = exact < a ? exact * 0.991 + a * 0.009 : exact * 0.9997 + a * 0.0003;
          }
          const float level = OutputMeter::follow(start, x.data(), frames, stride);
          // The tolerance is relative, with a floor of 1e-30 so that silence from a start of 0
          // must stay at essentially 0.
          const double bound = 1.2e-4 * exact + 1e-30;
          EXPECT_NEAR(level, exact, bound)
              << c.name << ", stride " << stride << ", " << frames << " frames from " << start;
          EXPECT_NEAR(byFrame, exact, bound) << c.name;
        }
      }
    }
  }
}
