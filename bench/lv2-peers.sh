#!/usr/bin/env bash
# Our LV2 plug-in against Debian's LV2 effects that do the same jobs, in one
# lilv host (bench/lv2_peer_host.cpp): 48 kHz, 256-frame blocks of a
# music-like signal, thread CPU time per block, ours and the peer's runs
# alternating. Prints each effect alone (only its amount on, at 1) beside its
# peer, and the chain of every effect on beside the chain of every peer, with
# and without PITCH. Each peer gets two ratios: "whole", our whole plug-in
# with the effect on over the whole peer (the fair comparison), and
# "marginal", our cost less the plug-in at rest over the peer (what the
# effect itself adds). Not part of CI: it installs the peers with apt-get.
#
#   bench/lv2-peers.sh [runs]
#
# runs defaults to 3. Builds the plug-in and the host in build/release with
# at most 3 jobs (JOBS to change).
#
# The peers (effect: Debian package, plug-in; the controls set that differ
# from the peer's defaults, so that it does its work at about our full
# amount). The first peer of an effect stands in the peers' chain; the others
# are there to show the cheapest way to do the same job. A peer with one
# audio input and one output runs twice, one instance per channel.
#   CRUSH       calf-plugins    Calf Crusher
#               mda-lv2         MDA Degrade
#               swh-lv2         Decimator (mono), 4 bits at a quarter of the rate
#   PITCH       rubberband-lv2  Rubber Band Stereo Pitch Shifter, +12 semitones
#   COMB        swh-lv2         Comb Filter (mono), feedback 0.96
#   RING        swh-lv2         Ringmod with LFO (mono, ringmod_1i1o1l), depth 1, 1 kHz sine
#   REVERB      calf-plugins    Calf Reverb
#               mda-lv2         MDA Ambience
#   STUTTER     -               none in Debian
#   GATE        calf-plugins    Calf Gate
#               swh-lv2         Gate (mono)
#   FILTER      calf-plugins    Calf Filter
#               swh-lv2         State Variable Filter (mono), low-pass at 1 kHz, resonance 0.5
#   CUTTER      calf-plugins    Calf Pulsator (tempo-synchronised tremolo), square wave
#   REVERSE     calf-plugins    Calf Reverse Delay
#               swh-lv2         Reverse Delay (mono), 0.5 s
#   DUB         mda-lv2         MDA DubDelay
#   TEMPO DELAY calf-plugins    Calf Vintage Delay
#               mda-lv2         MDA Delay
#   TALKBOX     -               none in Debian (MDA TalkBox is a vocoder that needs a carrier)
#   VIBROFLANGE calf-plugins    Calf Flanger
#               swh-lv2         Flanger (mono)
#   DIRTY       mda-lv2         MDA Overdrive, drive 1
#               calf-plugins    Calf Saturator
#   COMPRESSOR  x42-plugins     x42 Dynamic Compressor (darc) stereo, ratio 0.5
#               swh-lv2         SC4 (stereo), threshold -20 dB, ratio 4
#               calf-plugins    Calf Compressor
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-3}"
jobs="${JOBS:-3}"
build="$root/build/release"

packages=(calf-plugins mda-lv2 swh-lv2 x42-plugins rubberband-lv2 liblilv-dev lv2-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_APPS=ON -DTARVO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" -t tarvo_auv3_plugin lv2_peer_host >/dev/null

peers=(
  "0|http://calf.sourceforge.net/plugins/Crusher"
  "0|http://drobilla.net/plugins/mda/Degrade"
  "0|http://plugin.org.uk/swh-plugins/decimator|bits=4,fs=0.25"
  "1|http://breakfastquay.com/rdf/lv2-rubberband#stereo|semitones=12"
  "2|http://plugin.org.uk/swh-plugins/comb|fb=0.96"
  "3|http://plugin.org.uk/swh-plugins/ringmod_1i1o1l|depthp=1,freq=1000"
  "4|http://calf.sourceforge.net/plugins/Reverb"
  "4|http://drobilla.net/plugins/mda/Ambience"
  "6|http://calf.sourceforge.net/plugins/Gate"
  "6|http://plugin.org.uk/swh-plugins/gate"
  "7|http://calf.sourceforge.net/plugins/Filter"
  "7|http://plugin.org.uk/swh-plugins/svf|filt_type=1,filt_freq=1000,filt_res=0.5"
  "8|http://calf.sourceforge.net/plugins/Pulsator|mode=1"
  "9|http://calf.sourceforge.net/plugins/ReverseDelay"
  "9|http://plugin.org.uk/swh-plugins/revdelay|delay_time=0.5"
  "10|http://drobilla.net/plugins/mda/DubDelay"
  "11|http://calf.sourceforge.net/plugins/VintageDelay"
  "11|http://drobilla.net/plugins/mda/Delay"
  "13|http://calf.sourceforge.net/plugins/Flanger"
  "13|http://plugin.org.uk/swh-plugins/flanger"
  "14|http://drobilla.net/plugins/mda/Overdrive|drive=1"
  "14|http://calf.sourceforge.net/plugins/Saturator"
  "15|http://gareus.org/oss/lv2/darc#stereo|Ratio=0.5"
  "15|http://plugin.org.uk/swh-plugins/sc4|threshold=-20,ratio=4"
  "15|http://calf.sourceforge.net/plugins/Compressor"
)

# Our bundle first, then the system's; the plug-in's own files stay out of
# the user's folders.
# What the plug-ins print goes to a log, shown only when the host fails.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/documents"
export LV2_PATH="$build/lv2:/usr/lib/lv2:/usr/local/lib/lv2"
export TARVOFX_DOCUMENTS_DIR="$work/documents"
if ! "$build/bench/lv2_peer_host" --runs "$runs" "${peers[@]}" 2>"$work/log"; then
  tail -20 "$work/log" >&2
  exit 1
fi
