#!/usr/bin/env bash
# Checks the built LV2 bundle as a host's user meets it.
#   check_bundle.sh links <sound library>   the sound's library needs no X11, xcb, EGL, GLES or SDL
#   check_bundle.sh lists <lv2 folder>      lv2ls on that folder names the plug-in and prints
#                                           nothing else; the editor's library named in the
#                                           descriptions is there
set -uo pipefail
what=$1
target=$2
case "$what" in
  links)
    [ -f "$target" ] || { echo "no library at $target"; exit 1; }
    deps=$(ldd "$target") || { echo "ldd failed: $deps"; exit 1; }
    echo "$deps"
    if echo "$deps" | grep -Ei 'libX11|libxcb|libEGL|libGLES|libGL\.|libSDL'; then
      echo "the sound's library loads windowing or GL libraries"
      exit 1
    fi
    ;;
  lists)
    out=$(LV2_PATH="$target" lv2ls 2>&1)
    echo "$out"
    if [ "$out" != "urn:tarvofx:auv3" ]; then
      echo "lv2ls printed more (or other) than the plug-in's URI"
      exit 1
    fi
    info=$(LV2_PATH="$target" lv2info urn:tarvofx:auv3 2>&1)
    binary=$(echo "$info" | awk '/UIs:/ {ui = 1} ui && /Binary:/ {print $2; exit}')
    binary=${binary#file://}
    binary=$(printf '%b' "${binary//%/\\x}")
    [ -n "$binary" ] && [ -f "$binary" ] || { echo "$info"; echo "the editor's library is missing: '$binary'"; exit 1; }
    echo "editor: $binary"
    ;;
  *)
    echo "usage: $0 links <library> | lists <lv2 folder>"
    exit 2
    ;;
esac
