#!/usr/bin/env bash
# Family level 3 (bowl) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level2.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level2.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 3 Started"
LEVEL_KEYS="CurentLevel 2 UnlockedLevel 2"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=3
WHAT="the third Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # north through the hall to the bowl
    xdotool keydown w
    sleep 1.9
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2
    # out of the back door, then west to the pet
    xdotool keydown w
    sleep 4.9
    xdotool keyup w
    sleep 0.03
    xdotool keydown a
    sleep 1
    xdotool keyup a
    sleep 0.6
    xdotool keydown w
    sleep 2.2
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1.6
    sleep 1.5
    sleep 1
}
play_three_times
