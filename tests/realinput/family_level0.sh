#!/usr/bin/env bash
# The first Family level played as a person plays it: a real window on a virtual X server, real
# key events from xdotool, no automation verbs. Passes when the level was won (the next level is
# unlocked in the saved settings). Skips (77) where Xvfb or xdotool is missing.
#   family_level0.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: family_level0.sh DAYSHIFT}
SCENE="Game Play"
READY="Level 1 Started"
UNLOCK_KEY=UnlockedLevel
WHAT="the first Family level"
source "$(dirname "$0")/real_play.sh"

moves() {
    sleep 5.5             # the objective shows, then the countdown starts
    hold w 1.0; sleep 0.3 # east into the daughter's room: she asks for her book
    hold d 2.0; sleep 0.6 # turn round (the keys turn the orbit camera)
    hold w 3.2; sleep 0.3 # west to the living-room table
    tap e 4.5             # pick the book up: the celebration, then the win panel
}
play_three_times
