#!/usr/bin/env bash
# Whole-process CPU time (user + system) of one pass through tarvofx-host
# with every effect at rest (the Init preset) against a plain `sox in out`
# copy of the same file, run side by side; prints the medians and the ratio.
#
#   bash bench/host-vs-sox.sh [build folder] [seconds of sound] [runs]
set -euo pipefail
build=${1:-build/release}
seconds=${2:-300}
runs=${3:-9}
host="$build/tools/tarvofx-host"
plugin="$build/lv2/Tarvo FX AUv3.lv2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth "$seconds" sine 440 sine 660 vol 0.5
cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'; }
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >"$work/sox" ; : >"$work/host"
for _ in $(seq "$runs"); do
  cpu sox "$work/in.wav" "$work/sox.wav" >>"$work/sox"
  cpu "$host" --plugin "$plugin" --preset Init --in "$work/in.wav" --out "$work/host.wav" >>"$work/host"
done
s=$(median <"$work/sox")
h=$(median <"$work/host")
echo "$seconds s of 16-bit stereo, median of $runs runs: sox ${s} s, tarvofx-host ${h} s, ratio $(awk -v h="$h" -v s="$s" 'BEGIN {printf "%.2f", h / s}')"
