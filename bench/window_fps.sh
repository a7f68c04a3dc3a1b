#!/usr/bin/env bash
# The window build's frame rate at 1280 x 720 on Mesa's software renderer, under Xvfb, for both
# gameplay scenes pinned to 2 cores, 4 cores and every core:
#   bench/window_fps.sh [BUILD_DIR] [FRAMES]
# Each run is `dayshift --no-vsync --frames N`, which prints the frame-time median and 99th
# percentile. Runs on a scratch data folder; stops its own X server at the end.
set -euo pipefail

build=${1:-build}
frames=${2:-600}
game="$build/app/dayshift"
[ -x "$game" ] || { echo "window_fps: no $game (build first)" >&2; exit 2; }
command -v Xvfb > /dev/null || { echo "window_fps: Xvfb is not installed" >&2; exit 2; }

data=$(mktemp -d)
log=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x720x24 3> "$log" 2> /dev/null &
xvfb=$!
trap 'kill $xvfb 2> /dev/null; rm -rf "$data" "$log"' EXIT
for _ in $(seq 50); do [ -s "$log" ] && break; sleep 0.1; done
display=":$(head -n1 "$log")"

# The Warden level's opening cutscene is skipped first, so the figures are of play.
printf 'frames 1\npress CutsceneCanvas/Skip\nwait 1.2\n' > "$data/skip.play"
printf 'frames 1\n' > "$data/none.play"

all=$(nproc)
printf '%-20s %6s %12s %8s %12s\n' scene cores "median ms" fps "p99 ms"
for scene in "TrafficGamePlayMain" "Game Play"; do
    for cores in 2 4 "$all"; do
        [ "$cores" -le "$all" ] || continue
        script="$data/none.play"
        [ "$scene" = TrafficGamePlayMain ] && script="$data/skip.play"
        line=$(DISPLAY=$display taskset -c "0-$((cores - 1))" "$game" --data-dir "$data/store" --scene "$scene" \
                   --script "$script" --no-vsync --frames "$frames" 2>&1 | grep 'frame time' || true)
        if [[ $line =~ median\ ([0-9.]+)\ ms\ \(([0-9.]+)\ fps\),\ 99th\ percentile\ ([0-9.]+)\ ms ]]; then
            printf '%-20s %6s %12s %8s %12s\n' "$scene" "$cores" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"
        else
            printf '%-20s %6s %12s\n' "$scene" "$cores" "no figure"
        fi
    done
done
