#!/usr/bin/env bash
# The first Family level played as a person plays it: a real window on a virtual X server, real
# key events from xdotool, no automation verbs. Passes when the level was won (the next level is
# unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level0.sh DAYSHIFT
set -uo pipefail

game=${1:?usage: family_level0.sh DAYSHIFT}
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x720x24 3> "$work/display" 2> /dev/null &
xvfb=$!
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# Real time on a shared machine: a stall can spoil the ride's timing, so a lost run is played
# again from fresh settings, up to three times; what must never happen is a win that is not seen.
play() {
    rm -rf "$work/data"
    # No adverts, so nothing covers the level; the window build paced at 60 fps as a player has it.
    SDL_AUDIODRIVER=dummy "$game" --data-dir "$work/data" --scene "Game Play" --ads all=empty > "$work/log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do grep -q "Level 1 Started" "$work/log" && break; sleep 0.1; done
    sleep 0.5
    xdotool mousemove --sync 640 300  # the keyboard follows the pointer where no window manager runs

    hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
    tap() { xdotool key "$1"; sleep "${2:-0.6}"; }

    sleep 5.5             # the objective shows, then the countdown starts
    hold w 1.0; sleep 0.3 # east into the daughter's room: she asks for her book
    hold d 2.0; sleep 0.6 # turn round (the keys turn the orbit camera)
    hold w 3.2; sleep 0.3 # west to the living-room table
    tap e 4.5             # pick the book up: the celebration, then the win panel
    kill -TERM "$pid"; wait "$pid"; pid=
    # The game's own store reader says whether the next level opened.
    printf 'expect store UnlockedLevel 1\n' > "$work/check.play"
    if "$game" --headless --data-dir "$work/data" --script "$work/check.play" > "$work/check" 2>&1; then
        echo "won the first Family level with real keys"
        return 0
    fi
    grep "expect store" "$work/check"
    return 1
}
for attempt in 1 2 3; do
    if play; then exit 0; fi
    echo "attempt $attempt: not won"
done
echo "the first Family level was not won; the game said:"
grep -v "screen view" "$work/log" | tail -20
exit 1
