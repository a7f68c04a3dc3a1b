#!/usr/bin/env bash
# Family level 10 (barbecue) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level9.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level9.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 10 Started"
LEVEL_KEYS="CurentLevel 9 UnlockedLevel 9"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=10
WHAT="the tenth Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # west to the island
    xdotool keydown w
    sleep 1.5
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1.5
    # back to the hall, out of the back door, east to the grill
    xdotool keydown d
    sleep 2
    xdotool keyup d
    sleep 0.6
    xdotool keydown w
    sleep 1.5
    xdotool keyup w
    xdotool keydown a
    sleep 1
    xdotool keyup a
    sleep 0.6
    xdotool keydown w
    sleep 5.35
    xdotool keyup w
    xdotool keydown d
    sleep 1
    xdotool keyup d
    sleep 0.6
    xdotool keydown w
    sleep 2
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1.55
    sleep 1.5
    sleep 1
}
play_three_times
