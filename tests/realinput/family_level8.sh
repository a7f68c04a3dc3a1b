#!/usr/bin/env bash
# Family level 9 (tyre) played as a person plays it: a real window on a virtual X server,
# real key events from xdotool, no automation verbs. Passes when the level was won (the next level
# is unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level8.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level8.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 9 Started"
LEVEL_KEYS="CurentLevel 8 UnlockedLevel 8"
UNLOCK_KEY=UnlockedLevel
UNLOCK_VALUE=9
WHAT="the ninth Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the brief, then the countdown and the walk control
    # the spare wheel on the driveway
    xdotool keydown w
    sleep 1
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2
    # to the car's side
    xdotool keydown w
    sleep 2.2
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 1
    # past the car to the new tyre
    xdotool keydown w
    sleep 4.1
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 2
    # back to the car
    xdotool keydown d
    sleep 2
    xdotool keyup d
    sleep 0.6
    xdotool keydown w
    sleep 1.6
    xdotool keyup w
    sleep 0.03
    tap e 0.1
    sleep 0.03
    sleep 0.55
    sleep 1
    sleep 1
}
play_three_times
