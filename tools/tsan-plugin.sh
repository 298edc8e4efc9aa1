#!/usr/bin/env bash
# Builds the plug-in and its editor's test program with ThreadSanitizer (in
# build/tsan) and runs the case where editors are opened and closed twenty
# times while the host's audio thread writes "scene" every block. Prints the
# number of ThreadSanitizer reports; exits 1 when there is any.
#   bash tools/tsan-plugin.sh [extra gtest filter]
#   bash tools/tsan-plugin.sh --compile-only
# TSAN_JOBS sets the build's parallel jobs (default 3). --compile-only builds
# the plug-in the same way, quickly (-O0, no debug information, each target
# one unity translation unit; in build/tsan-check), which runs its description tool built with
# ThreadSanitizer, and runs no test: CI's check that this build still builds.
set -euo pipefail
cd "$(dirname "$0")/.."
compile_only=false
if [ "${1:-}" = --compile-only ]; then compile_only=true; shift; fi
filter="${1:-Lv2UiSessionTest.EditorsOpenAndCloseWhileTheAudioThreadWritesScenes}"
jobs="${TSAN_JOBS:-3}"

bash tools/deps.sh
# TARVO_SANITIZE: the tests' allocation counter leaves malloc to the sanitizer.
flags="-fsanitize=thread -fno-omit-frame-pointer -DTARVO_SANITIZE=1"
linker_flags=(-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread")
if $compile_only; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  generator=()
  if [ ! -f build/tsan-check/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-GNinja); fi
  cmake "${generator[@]}" -S . -B build/tsan-check -DCMAKE_BUILD_TYPE=Debug -DTARVO_BUILD_BENCH=OFF -DTARVO_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" "${linker_flags[@]}" \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" \
    -DTARVO_UNITY_BATCH=0 "${launcher[@]}" >/dev/null
  cmake --build build/tsan-check -j"$jobs" -t tarvo_auv3_plugin >build/tsan-check/build.log 2>&1 ||
    { tail -n 40 build/tsan-check/build.log; echo "ThreadSanitizer build failed (build/tsan-check/build.log)"; exit 1; }
  echo "ThreadSanitizer build: the plug-in built and described"
  exit 0
fi
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags -g" -DCMAKE_C_FLAGS="$flags -g" "${linker_flags[@]}" >/dev/null
cmake --build build/tsan -j"$jobs" -t tarvo_auv3_plugin test_lv2ui

# The tests capture standard error while the editor works: the reports go to
# files of their own. Mesa's own races are suppressed (tools/tsan-mesa.supp).
log="$PWD/build/tsan/tsan-plugin.log"
reports_dir="$PWD/build/tsan/tsan-reports"
rm -rf "$reports_dir" && mkdir -p "$reports_dir"
options="halt_on_error=0 second_deadlock_stack=1 history_size=4 log_path=$reports_dir/report"
options="$options suppressions=$PWD/tools/tsan-mesa.supp"
status=0
(cd build/tsan && env TSAN_OPTIONS="$options" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  TARVO_ARTIFACTS_DIR="$PWD/test-artifacts" \
  ./tests/test_lv2ui --gtest_brief=1 --gtest_filter="$filter") >"$log" 2>&1 || status=$?
reports="$(cat "$reports_dir"/report* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)"
grep -E '^\[  (PASSED|FAILED) |tests? ran' "$log" || true
echo "ThreadSanitizer reports: $reports (reports in $reports_dir, test output in $log)"
if [ "$reports" != 0 ] || [ "$status" != 0 ]; then exit 1; fi
