/*
 * Tests AudioSettings defaults and the XY pad's scene weights: how a position in the unit square
 * is spread over 8 scenes on a 4 by 2 or 2 by 4 grid, that weights stay non-negative and sum to
 * one, and what NaN and infinite positions and bad grid codes give. The weights helper sets
 * xyGrid, calls computeXYWeights and returns xyWeights, while the sum test calls the static
 * weightsFor directly.
 */
#include "engine/AudioSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

// Grid codes hold rows in the high 16 bits and columns in the low 16: 0x20004 is 2 rows of 4
// columns.
constexpr int kFourByTwo = 0x20004;
constexpr int kTwoByFour = 0x40002;

std::vector<float> weights(int grid, float x, float y) {
  AudioSettings settings;
  settings.xyGrid = grid;
  settings.computeXYWeights(x, y);
  return settings.xyWeights;
}

}  // namespace

TEST(AudioSettings, Defaults) {
  AudioSettings s;
  EXPECT_EQ(s.tempo, 120.0f);
  EXPECT_EQ(s.sampleRate, 44100.0f);
  EXPECT_EQ(s.outputLevel, 0.0f);
  EXPECT_EQ(s.xyGrid.load(), kFourByTwo);
  EXPECT_EQ(s.xyWeights, std::vector<float>(8, 0.0f));
  EXPECT_EQ(s.preset.name, "");
  EXPECT_FALSE(s.beginGesture);
}

// Scene c + columns x r sits at the centre of cell (c, r); between centres the
// share follows 6t^5 - 15t^4 + 10t^3.
TEST(AudioSettings, WeightTableOnBothGrids) {
  const float quarter = 0.103515625f;  // the ease at t = 1/4: 6/1024 - 15/256 + 10/64
  struct Case {
    int grid;
    float x, y;
    std::map<int, float> expected;  // all other scenes 0
  };
  // On 4 by 2, cells are 0.25 wide and 0.5 tall, so scene 0 centres on (0.125, 0.25); at x 0.1875,
  // t = 0.0625 / 0.25 = 1/4 and scene 1 takes the ease at a quarter. Points beyond the outer
  // centres, such as (0, 0), go wholly to the nearest scene, and (0.5, 0.5) splits equally among
  // the four cells around it.
  const std::vector<Case> cases = {
      {kFourByTwo, 0.125f, 0.25f, {{0, 1.0f}}},
      {kFourByTwo, 0.0f, 0.0f, {{0, 1.0f}}},
      {kFourByTwo, 0.25f, 0.25f, {{0, 0.5f}, {1, 0.5f}}},
      {kFourByTwo, 1.0f, 1.0f, {{7, 1.0f}}},
      {kFourByTwo, 0.5f, 0.5f, {{1, 0.25f}, {2, 0.25f}, {5, 0.25f}, {6, 0.25f}}},
      {kFourByTwo, 0.375f, 0.75f, {{5, 1.0f}}},
      {kFourByTwo, 0.875f, 0.0f, {{3, 1.0f}}},
      {kFourByTwo, 0.1875f, 0.25f, {{0, 1.0f - quarter}, {1, quarter}}},
      {kFourByTwo, 0.125f, 0.375f, {{0, 1.0f - quarter}, {4, quarter}}},
      {kTwoByFour, 1.0f, 1.0f, {{7, 1.0f}}},
      {kTwoByFour, 0.25f, 0.125f, {{0, 1.0f}}},
      {kTwoByFour, 0.75f, 0.125f, {{1, 1.0f}}},
      {kTwoByFour, 0.25f, 0.375f, {{2, 1.0f}}},
      {kTwoByFour, 0.5f, 0.5f, {{2, 0.25f}, {3, 0.25f}, {4, 0.25f}, {5, 0.25f}}},
      {kTwoByFour, 0.0f, 1.0f, {{6, 1.0f}}},
  };
  for (const Case& c : cases) {
    const std::vector<float> w = weights(c.grid, c.x, c.y);
    ASSERT_EQ(w.size(), 8u);
    for (int k = 0; k < 8; ++k) {
      const auto it = c.expected.find(k);
      const float expected = it == c.expected.end() ? 0.0f : it->second;
      EXPECT_NEAR(w[k], expected, 1e-6f)
          << "grid " << std::hex << c.grid << std::dec << " x " << c.x << " y " << c.y << " scene "
          << k;
    }
  }
}

TEST(AudioSettings, WeightsAreNeverNegativeAndAlwaysSumToOne) {
  for (int grid : {kFourByTwo, kTwoByFour}) {
    // Steps of 1/64 from -8 to 72 cover -0.125 to 1.125, so positions off the pad are checked too.
    for (int i = -8; i <= 72; ++i) {
      for (int j = -8; j <= 72; ++j) {
        const float x = static_cast<float>(i) / 64.0f, y = static_cast<float>(j) / 64.0f;
        float w[8];
        AudioSettings::weightsFor(grid, x, y, w);
        double sum = 0;
        for (float v : w) {
          EXPECT_GE(v, 0.0f);
          sum += v;
        }
        // Summing in double keeps the sum's own rounding well under the 1e-6 tolerance.
        EXPECT_NEAR(sum, 1.0, 1e-6) << "grid " << grid << " x " << x << " y " << y;
      }
    }
  }
}

TEST(AudioSettings, FaultyPositionsAndGridsStayInsideTheTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Not a number: the centre of the pad. Infinite: the edge.
  EXPECT_EQ(weights(kFourByTwo, nan, nan), weights(kFourByTwo, 0.5f, 0.5f));
  EXPECT_EQ(weights(kFourByTwo, inf, -inf), weights(kFourByTwo, 1.0f, 0.0f));
  // A grid of more than 8 cells, or of none, counts as 4 by 2.
  for (int grid : {0, 0x30003, 0x90001, -1, 0x2FFFF}) {
    EXPECT_EQ(weights(grid, 0.3f, 0.7f), weights(kFourByTwo, 0.3f, 0.7f)) << std::hex << grid;
  }
  // One column: only the rows share.
  const std::vector<float> column = weights(0x40001, 0.9f, 0.375f);
  EXPECT_NEAR(column[1], 1.0f, 1e-6f);
}
