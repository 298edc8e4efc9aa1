#!/usr/bin/env bash
# Builds everything, runs the engine benchmark and starts the standalone app.
# With no display the app runs off-screen with silent audio for
# TARVOFX_RUN_SECONDS (default 10) seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$(nproc)"
if [ -x build/release/bench/engine_bench ]; then
  build/release/bench/engine_bench
fi

cd build/release
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./tarvofx "$@"
fi
status=0
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout "${TARVOFX_RUN_SECONDS:-10}" ./tarvofx "$@" \
  || status=$?
# timeout's own status: the app ran for the whole time.
if [ "$status" -eq 124 ]; then status=0; fi
exit "$status"
