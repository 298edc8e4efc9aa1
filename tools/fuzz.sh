#!/usr/bin/env bash
# Fuzzes the targets in fuzz/ with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer), all at once, each for SECONDS (default 180).
#   bash tools/fuzz.sh [seconds] [target...]
#   bash tools/fuzz.sh --compile-only
# --compile-only builds every target the same way, quickly (-O0, no debug
# information, each target one unity translation unit; in build/fuzz-check),
# and runs none: CI's check that the fuzz build still builds.
# FUZZ_JOBS sets the build's parallel jobs (default 4); ccache is used when present.
# New interesting inputs go to build/fuzz/corpus/<target>; a crashing, hanging
# or memory-hungry input is kept in fuzz/corpus/<target>/ as a regression case
# that the test builds replay.
set -euo pipefail
cd "$(dirname "$0")/.."
compile_only=false
if [ "${1:-}" = --compile-only ]; then compile_only=true; shift; fi
seconds="${1:-180}"
[ $# -gt 0 ] && shift

bash tools/deps.sh
# clang and its runtimes (libFuzzer's among them, only recommended by clang).
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do
    name="$(basename "$f" .cpp)"
    [ "$name" = ReplayMain ] || targets+=("$name")
  done
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if $compile_only; then
  generator=()
  if [ ! -f build/fuzz-check/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-GNinja); fi
  CC=clang CXX=clang++ cmake "${generator[@]}" -S . -B build/fuzz-check -DCMAKE_BUILD_TYPE=Debug -DTARVO_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" \
    -DTARVO_UNITY_BATCH=0 \
    -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF -DTARVO_BUILD_APPS=OFF "${launcher[@]}" >/dev/null
  cmake --build build/fuzz-check -j"${FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}"
  echo "fuzz build: ${#targets[@]} targets built"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_FUZZ=ON \
  -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF -DTARVO_BUILD_APPS=OFF "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j"${FUZZ_JOBS:-4}" --target tarvo_data "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_AUDIODRIVER=dummy TARVOFX_DATA_DIR="$PWD/build/fuzz/data"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t" "fuzz/corpus/$t"
  # System files that seed the target (fonts), listed by the build.
  while read -r seed; do
    if [ -n "$seed" ] && [ -f "$seed" ]; then cp -f "$seed" "build/fuzz/corpus/$t/"; fi
  done <"build/fuzz/fuzz/$t.seeds"
  build/fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="fuzz/corpus/$t/" \
    "build/fuzz/corpus/$t" "fuzz/corpus/$t" >"build/fuzz/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then result=clean; else result="FAILED (see build/fuzz/$t.log)"; status=1; fi
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "build/fuzz/$t.log" | awk '{print $2}' | tail -1)"
  echo "$t: ${runs:-?} executions, $result"
done
exit "$status"
