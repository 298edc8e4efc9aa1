#!/usr/bin/env bash
# Builds everything and runs the engine benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$(nproc)"
if [ -x build/release/bench/engine_bench ]; then
  build/release/bench/engine_bench
fi
