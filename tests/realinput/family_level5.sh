#!/usr/bin/env bash
# Family level 6 (fire) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level5.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level5.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 6 Started"
LEVEL_KEYS="CurentLevel 5 UnlockedLevel 5"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=6
WHAT="the sixth Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # north up the hall to the extinguisher
    xdotool keydown w
    sleep 1.5
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2
    # left into the kitchen, to the fire
    xdotool keydown a
    sleep 1
    xdotool keyup a
    sleep 0.6
    xdotool keydown w
    sleep 3
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2
    sleep 2.1
    sleep 1
}
play_three_times
