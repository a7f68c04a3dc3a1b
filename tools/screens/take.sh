#!/bin/sh
# Takes the tour's screenshots with a game binary: take.sh BINARY OUTDIR [WIDTH HEIGHT [LANG]]
# LANG is the language's index (0 English, 3 German, ...). Draws offscreen, no X server needed.
set -e
bin=$1 out=$2 w=${3:-1280} h=${4:-720} lang=${5:-0}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
data=$(mktemp -d)
seed=$(mktemp --suffix=.play)
printf 'store set platform.display.width %s\nstore set platform.display.height %s\nstore set platform.locale.language %s\n' "$w" "$h" "$lang" >"$seed"
"$bin" --headless --data-dir "$data" --script "$seed" -q
sed "s#OUT/#$out/#" "$here/tour.play" >"$seed.tour"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --data-dir "$data" --script "$seed.tour" --ads all=empty -q || echo "tour failed for $out" >&2
rm -rf "$data" "$seed" "$seed.tour"
