#!/usr/bin/env bash
# Family level 7 (car wash) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level6.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level6.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 7 Started"
LEVEL_KEYS="CurentLevel 6 UnlockedLevel 6"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=7
WHAT="the seventh Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # up the driveway to the bucket
    xdotool keydown w
    sleep 0.9
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1.5
    # on along the car's side
    xdotool keydown w
    sleep 2.5
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2.05
    sleep 2.1
    sleep 1
}
play_three_times
