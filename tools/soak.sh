#!/usr/bin/env bash
# By hand, not a test: runs the built app idle for two minutes and reports its
# resident memory every 10 s and the CPU time it used. Headless by default
# (SDL's offscreen driver, as tools/run.sh runs it without a display);
# --x11 runs it in a window on Xvfb with software GL instead.
# Fails when the memory after two minutes is more than 10 MB above the
# memory after 10 s.
#   bash tools/soak.sh [--x11] [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."

mode=offscreen
if [ "${1:-}" = "--x11" ]; then
  mode=x11
  shift
fi
build="${1:-build/release}"
seconds="${TARVOFX_SOAK_SECONDS:-120}"
app="$build/tarvofx"
[ -x "$app" ] || { echo "no $app: build it first" >&2; exit 2; }

docs="$(mktemp -d)"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 TARVOFX_DOCUMENTS_DIR="$docs"
if [ "$mode" = offscreen ]; then
  SDL_VIDEODRIVER=offscreen "$app" > "$docs/log" 2>&1 &
  pid=$!
else
  # The app's own process under xvfb-run, so its memory and time are measured.
  xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_VIDEODRIVER=x11 "$app" > "$docs/log" 2>&1 &
  runner=$!
  pid=""
  for _ in $(seq 100); do
    pid="$(pgrep -P "$runner" -x tarvofx || true)"
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "the app did not start" >&2; cat "$docs/log" >&2; exit 2; }
fi
cleanup() {
  kill "$pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$docs"
}
trap cleanup EXIT

ticks="$(getconf CLK_TCK)"
cpu_seconds() { awk -v t="$ticks" '{ printf "%.1f", ($14 + $15) / t }' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }

echo "tarvofx ($mode), pid $pid, $seconds s"
printf '%6s %10s %10s\n' "time/s" "RSS/MB" "CPU/s"
first=""
last=""
start=$(date +%s)
for ((t = 10; t <= seconds; t += 10)); do
  sleep $((start + t - $(date +%s)))
  kill -0 "$pid" 2> /dev/null || { echo "the app ended early" >&2; cat "$docs/log" >&2; exit 1; }
  rss="$(rss_kb)"
  [ -n "$first" ] || first="$rss"
  last="$rss"
  printf '%6d %10s %10s\n' "$t" "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')" "$(cpu_seconds)"
done
cpu="$(cpu_seconds)"
growth=$(( (last - first) / 1024 ))
echo "CPU time ${cpu} s in ${seconds} s: $(awk -v c="$cpu" -v s="$seconds" 'BEGIN { printf "%.0f", 100 * c / s }')% of one core"
echo "RSS growth from 10 s to ${seconds} s: ${growth} MB"
if [ $(( last - first )) -gt $(( 10 * 1024 )) ]; then
  echo "FAIL: memory grew by more than 10 MB" >&2
  exit 1
fi
echo "OK"
