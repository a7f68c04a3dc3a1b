#!/usr/bin/env bash
# The first Warden level played as a person plays it: a real window on a virtual X server, real
# key events from xdotool, no automation verbs. Passes when the level was won (the next level is
# unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   warden_level0.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level0.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 0"
UNLOCK_KEY=TUnlockedLevel
WHAT="the first level"
source "$(dirname "$0")/real_play.sh"

moves() {
    tap c 1.2             # skip the opening cutscene
    hold w 1.6; sleep 0.3 # to the booth
    tap e 1               # the wardrobe
    tap Escape 0.8        # back to work
    hold w 2.0; sleep 0.3 # to the bike
    tap e 1               # on the bike
    tap c 1.2             # skip its cutscene
    # The ride: north to the centre street, right, then left into the station's car park.
    xdotool keydown w; sleep 1.8
    hold d 0.7; sleep 1.9
    hold a 0.8; sleep 1.5
    xdotool keyup w
    sleep 3.5             # the win panel comes a moment after the stop
}
play_three_times
