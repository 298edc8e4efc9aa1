#!/usr/bin/env bash
# Builds the plug-in and its editor's test program with ThreadSanitizer (in
# build/tsan) and runs the case where editors are opened and closed twenty
# times while the host's audio thread writes "scene" every block. Prints the
# number of ThreadSanitizer reports; exits 1 when there is any.
#   bash tools/tsan-plugin.sh [extra gtest filter]
# TSAN_JOBS sets the build's parallel jobs (default 3). Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-Lv2UiSessionTest.EditorsOpenAndCloseWhileTheAudioThreadWritesScenes}"
jobs="${TSAN_JOBS:-3}"

bash tools/deps.sh
# TARVO_SANITIZE: the tests' allocation counter leaves malloc to the sanitizer.
flags="-fsanitize=thread -fno-omit-frame-pointer -g -DTARVO_SANITIZE=1"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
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
