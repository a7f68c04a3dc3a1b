#!/usr/bin/env bash
# Family level 2 (pan) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level1.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level1.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 2 Started"
LEVEL_KEYS="CurentLevel 1 UnlockedLevel 1"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=2
WHAT="the second Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # west into the kitchen to the island
    xdotool keydown w
    sleep 1.5
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1.5
    # on to the stove
    xdotool keydown w
    sleep 2.2
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 4.1
    sleep 1
}
play_three_times
