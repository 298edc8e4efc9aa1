#!/usr/bin/env bash
# Prints the engine's budget figures (engine_profile --figures: thread CPU
# time per block) of this tree beside those of a baseline commit, in one run,
# alternating the two programs so that a change in the machine's load falls
# on both alike.
#
#   bench/compare-baseline.sh [commit] [runs]
#
# commit defaults to e48fd22 and runs to 3. The baseline is checked out into
# build-baseline/src (a git worktree) and built in build-baseline/build, with
# today's bench/ sources, so both sides are measured by the same code. This
# tree is built in build/release. Uses at most 3 build jobs (JOBS to change).
# The packages each side builds with are installed by its own tools/deps.sh;
# a step that fails stops the script with a one-line reason.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:-e48fd22}"
runs="${2:-3}"
jobs="${JOBS:-3}"
base="$root/build-baseline"

if [ ! -e "$base/src/.git" ]; then
  mkdir -p "$base"
  git -C "$root" worktree add --detach "$base/src" "$commit" >/dev/null
else
  git -C "$base/src" checkout -q --detach "$commit"
fi
# Today's measuring code on the baseline's engine.
cp "$root"/bench/engine_profile.cpp "$root"/bench/BenchSignal.h "$root"/bench/EffectAlone.h "$base/src/bench/"

# Each side's packages, by its own list (an older baseline may need some that
# today's tree no longer does, e.g. e48fd22 its FFT library).
for side in "$base/src" "$root"; do
  if [ -f "$side/tools/deps.sh" ] && ! bash "$side/tools/deps.sh" >"$base/deps.log" 2>&1; then
    echo "compare-baseline: the packages of $side could not be installed (see $base/deps.log)" >&2
    exit 1
  fi
done

# Runs a build step quietly; stops with a one-line reason when it fails.
step() {
  local what="$1" log="$2"
  shift 2
  if ! "$@" >"$log" 2>&1; then
    echo "compare-baseline: $what failed (see $log)" >&2
    exit 1
  fi
}
opts=(-DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_APPS=OFF -DTARVO_BUILD_TESTS=OFF)
step "configuring the baseline $commit" "$base/configure.log" cmake -S "$base/src" -B "$base/build" "${opts[@]}"
step "building the baseline's engine_profile" "$base/build.log" \
  cmake --build "$base/build" -j"$jobs" -t engine_profile
step "configuring this tree" "$base/configure-now.log" cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release
step "building this tree's engine_profile" "$base/build-now.log" \
  cmake --build "$root/build/release" -j"$jobs" -t engine_profile

figures() { "$1" --figures 1 | grep -E '^[0-9]' | cut -d' ' -f2- ; }
header="$("$root/build/release/bench/engine_profile" --figures 1 | head -1)"
echo "commit $commit against $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet || echo ' (modified)'), thread CPU time in microseconds per block"
printf '%-9s%s\n' "which" "${header#run}"
for r in $(seq 1 "$runs"); do
  b="$(figures "$base/build/bench/engine_profile")"
  t="$(figures "$root/build/release/bench/engine_profile")"
  printf '%-9s%s\n' "base $r" " $b" "now $r" " $t"
  # now / base for every column
  paste <(tr -s ' ' '\n' <<<"$b" | sed '/^$/d') <(tr -s ' ' '\n' <<<"$t" | sed '/^$/d') |
    awk '{ printf " %*.2f", (NR<=4 ? 9 : 7), ($1 > 0 ? $2 / $1 : 0) } END { printf "\n" }' |
    sed 's/^/ratio    /'
done
