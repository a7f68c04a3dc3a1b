#!/usr/bin/env bash
# Family level 4 (console) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level3.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level3.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 4 Started"
LEVEL_KEYS="CurentLevel 3 UnlockedLevel 3"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=4
WHAT="the fourth Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # west to the TV
    xdotool keydown w
    sleep 3.1
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1.5
    # back to the hall, then south out of the front door to the gate
    xdotool keydown d
    sleep 2
    xdotool keyup d
    sleep 0.6
    xdotool keydown w
    sleep 3.1
    xdotool keyup w
    xdotool keydown d
    sleep 1
    xdotool keyup d
    sleep 0.6
    xdotool keydown w
    sleep 6.2
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    # a second press hands nothing more over
    tap e 0.1
    sleep 0.03
    sleep 1.5
    sleep 2.5
    sleep 1
}
play_three_times
