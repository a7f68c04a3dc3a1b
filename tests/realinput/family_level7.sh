#!/usr/bin/env bash
# Family level 8 of the player's count (the two plants) played with real keys and the mouse from
# xdotool in a real window: W walks, E acts, and the view turns by a mouse drag, which turns by the
# pixels dragged however slowly the window draws (a minute of walking with a dozen turns on held
# keys drifted by some degrees a turn on a loaded machine). Passes when the level was won.
#   family_level7.sh DAYSHIFT
set -uo pipefail
source "$(dirname "$0")/real_play.sh"
family_level 7 "${1:?usage: family_level7.sh DAYSHIFT}"

walk() { hold w "$1"; sleep 0.3; }
act() { tap e 1.2; }

moves() {
    sleep 5.5  # the brief, then the countdown and the walk control
    # the first plant by the front path
    walk 1.4; act; sleep 1
    # in at the front door, up the hall and the stairs, south to the first place
    walk 7.5; turn 90; walk 4; turn 90; walk 1.1; act
    # down the stairs, down the hall and out of the door to the second plant
    turn 180; walk 1.6; turn -90; walk 6; turn -90; walk 6; turn -90; walk 0.55
    turn 90; walk 2.1; turn -90; walk 0.8; act; sleep 1
    # in again and up the stairs to the second place
    turn 180; walk 0.8; turn 90; walk 7.6; turn 90; walk 4; turn 90; walk 3.4; act
    sleep 3.5  # the win panel comes a moment after the last step
}
play_three_times
