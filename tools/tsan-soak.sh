#!/usr/bin/env bash
# Builds the unit's soak driver with ThreadSanitizer (in build/tsan) and runs
# it: a render thread, a host thread (parameter writes, state saves and
# restores, scene and order hand-overs) and an editor thread on one unit, for
# two minutes by default. Prints the number of ThreadSanitizer reports; exits
# 1 when there is any.
#   bash tools/tsan-soak.sh [seconds, default 120]
# TSAN_JOBS sets the build's parallel jobs (default 3). Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
jobs="${TSAN_JOBS:-3}"

bash tools/deps.sh
# TARVO_SANITIZE: the tests' allocation counter leaves malloc to the sanitizer.
flags="-fsanitize=thread -fno-omit-frame-pointer -g -DTARVO_SANITIZE=1"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_BUILD_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build/tsan -j"$jobs" -t tarvofx-tsan-soak tarvo_data

# The unit logs every save and restore: its lines go to a file of their
# own, the reports to theirs.
log="$PWD/build/tsan/tsan-soak.log"
reports_dir="$PWD/build/tsan/tsan-soak-reports"
documents="$(mktemp -d)"
trap 'rm -rf "$documents"' EXIT
rm -rf "$reports_dir" && mkdir -p "$reports_dir"
options="halt_on_error=0 second_deadlock_stack=1 history_size=4 log_path=$reports_dir/report"
status=0
env TSAN_OPTIONS="$options" TARVOFX_DATA_DIR="$PWD/build/tsan/data" TARVOFX_DOCUMENTS_DIR="$documents" \
  ./build/tsan/tools/tarvofx-tsan-soak "$seconds" >"$log" 2>&1 || status=$?
reports="$(cat "$reports_dir"/report* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)"
grep -E '^blocks ' "$log" || true
echo "ThreadSanitizer reports: $reports (reports in $reports_dir, output in $log)"
if [ "$reports" != 0 ] || [ "$status" != 0 ]; then exit 1; fi
