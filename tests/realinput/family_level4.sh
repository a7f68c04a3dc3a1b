#!/usr/bin/env bash
# Family level 5 (cat) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level4.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level4.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 5 Started"
LEVEL_KEYS="CurentLevel 4 UnlockedLevel 4"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=5
WHAT="the fifth Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # east along the front of the house to the cat
    xdotool keydown w
    sleep 2.1
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2.1
    # on to the car
    xdotool keydown w
    sleep 2.5
    xdotool keyup w
    sleep 0.03
    sleep 3
    sleep 1
}
play_three_times
