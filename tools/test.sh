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

# Ninja when present (tools/deps.sh installs it); a build folder keeps the
# generator it was first configured with.
generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then echo "-GNinja"; fi
}

# Each unity target is one translation unit (cmake/UnityBuild.cmake): the
# cheapest full build, and any two sources of such a target whose file-local
# names clash fail it. The static libraries under the plug-in's sound
# library are not unity builds here (each source its own object, so the sound
# library links only what it reaches): a clash among their sources fails the
# fuzz compile check below (CI runs it), which builds them without the
# plug-in, each one unit.
unity=(-DTARVO_UNITY_BUILD=ON -DTARVO_UNITY_BATCH=0)

cmake $(generator build/release) -S . -B build/release -DCMAKE_BUILD_TYPE=Release "${unity[@]}"
cmake --build build/release -j"$jobs"
(cd build/release && ctest --output-on-failure -j"$jobs")

# -O1, the level the sanitizers are usually run at, and line tables (-g1),
# all their reports need, keep this build's compile time down.
cmake $(generator build/sanitize) -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_SANITIZE=ON -DTARVO_BUILD_BENCH=OFF "${unity[@]}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
cmake --build build/sanitize -j"$jobs"
(cd build/sanitize && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs")

# CI also checks that the libFuzzer build (clang) and the plug-in's
# ThreadSanitizer build still build; running them stays by hand.
if [ "${CI:-}" = true ]; then
  FUZZ_JOBS="$jobs" bash tools/fuzz.sh --compile-only
  TSAN_JOBS="$jobs" bash tools/tsan-plugin.sh --compile-only
fi
