#include "engine/AudioSettings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/core/Helpers.h"

AudioSettings::AudioSettings() : preset(""), xyWeights(8, 0.0f) {}

void AudioSettings::computeXYWeights(float x, float y) {
  if (xyWeights.size() < 8) return;  // sized at construction; never grown here
  float weights[8];
  weightsFor(xyGrid.load(std::memory_order_relaxed), x, y, weights);
  for (size_t k = 0; k < 8; ++k) storeShared(xyWeights[k], weights[k]);
}

namespace {

// Position along one axis of `cells` cells, mapped so the first centre is 0
// and the last is cells - 1; outside the centres it sticks to the edge cells.
float cellPosition(float p, int cells) {
  if (cells < 2) return 0.0f;
  const float half = 1.0f / (2.0f * static_cast<float>(cells));
  return mapf(p, half, 1.0f - half, 0.0f, static_cast<float>(cells - 1), true);
}

}  // namespace

void AudioSettings::weightsFor(int grid, float x, float y, float* weights) {
  int columns = static_cast<std::int16_t>(grid & 0xFFFF);
  int rows = grid >> 16;
  if (columns < 1 || rows < 1 || columns * rows > 8) {
    columns = 4;
    rows = 2;
  }
  if (std::isnan(x)) x = 0.5f;
  if (std::isnan(y)) y = 0.5f;

  const float fx = cellPosition(x, columns);
  const float fy = cellPosition(y, rows);
  const int i = static_cast<int>(fx);
  const int j = static_cast<int>(fy);
  const float u = smootherstep(fx - static_cast<float>(i));
  const float v = smootherstep(fy - static_cast<float>(j));
  const int i2 = std::min(columns - 1, i + 1);
  const int j2 = std::min(rows - 1, j + 1);

  for (int k = 0; k < 8; ++k) weights[k] = 0.0f;
  weights[i + columns * j] += (1 - u) * (1 - v);
  weights[i2 + columns * j] += u * (1 - v);
  weights[i + columns * j2] += (1 - u) * v;
  weights[i2 + columns * j2] += u * v;
}
