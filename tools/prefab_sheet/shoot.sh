#!/usr/bin/env bash
# Screenshots of the game's prefabs and of every level's opening: shoot.sh OUTDIR [BUILD] [SOURCE]
# BUILD is a build folder (default build/), SOURCE the source tree whose assets it runs on
# (default this one), so an older build beside a newer one gives before-and-after pictures.
# Draws on an X server of its own (Xvfb, 1920 x 1080, so the window keeps its 1280 x 720); writes OUTDIR/prefab_sheet.png, people_sheet.png,
# warden_level1.png .. warden_level10.png and family_level1.png .. family_level10.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: shoot.sh OUTDIR [BUILD] [SOURCE]}
build=$(cd "${2:-$here/../../build}" && pwd)
src=$(cd "${3:-$here/../..}" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An asset folder of the tree's sources and the build's made files, with the sheets' scenes added
# to the build list.
assets=$tmp/assets
mkdir -p "$assets/scenes"
for f in "$src"/assets/*; do [ "$(basename "$f")" = scenes ] || ln -s "$f" "$assets/"; done
for f in "$build"/assets/*; do [ -e "$assets/$(basename "$f")" ] || ln -s "$f" "$assets/"; done
for f in "$src"/assets/scenes/*.json; do ln -s "$f" "$assets/scenes/"; done
cp "$here"/scenes/prefab_sheet.json "$here"/scenes/people_sheet.json "$assets/scenes/"
python3 - "$assets/scenes/build.json" <<'PY'
import json, sys
p = sys.argv[1]
d = json.load(open(p))
d["scenes"] += [{"name": "Prefab Sheet", "file": "prefab_sheet.json"}, {"name": "People Sheet", "file": "people_sheet.json"}]
rm = __import__("os").remove(p)
json.dump(d, open(p, "w"))
PY

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$tmp/display" 2> /dev/null &
xvfb=$!
trap 'kill $xvfb 2> /dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
game() { "$build/app/dayshift" --assets "$assets" --fresh --data-dir "$tmp/data" -q "$@"; }
game --scene "Prefab Sheet" --frames 3 --screenshot "$out/prefab_sheet.png"
game --scene "People Sheet" --frames 3 --screenshot "$out/people_sheet.png"
for n in $(seq 0 9); do
    skip="press CutsceneCanvas/Skip"
    [ "$n" = 6 ] && skip="frames 1"  # the seventh level opens without a cutscene
    cat > "$tmp/w$n.play" <<PLAY
store set TCurentLevel $n
load TrafficGamePlayMain
frames 1
$skip
wait 1.5
screenshot $out/warden_level$((n + 1)).png
PLAY
    game --script "$tmp/w$n.play" || echo "shoot: the Warden level $((n + 1)) script failed" >&2
    cat > "$tmp/f$n.play" <<PLAY
store set CurentLevel $n
load "Game Play"
frames 1
wait 1.5
screenshot $out/family_level$((n + 1)).png
PLAY
    game --script "$tmp/f$n.play" || echo "shoot: the Family level $((n + 1)) script failed" >&2
done
