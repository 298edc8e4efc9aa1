#!/usr/bin/env bash
# Builds and runs every test: a Release build, then the tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer. GL tests run headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export LIBGL_ALWAYS_SOFTWARE=1
export EGL_PLATFORM=surfaceless
jobs="$(nproc)"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$jobs"
(cd build/release && ctest --output-on-failure -j"$jobs")

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_SANITIZE=ON \
  -DTARVO_BUILD_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
(cd build/sanitize && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs")
