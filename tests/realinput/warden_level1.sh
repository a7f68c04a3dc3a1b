#!/usr/bin/env bash
# Warden level 2 of the player's count played in a real window with real keys from xdotool, the
# way a player does it: each walk is steered by where the guidance marker shows on the screen and
# ends when the button it leads to shows; the drive and the last steps by their keys.
# Passes when the level was won.
#   warden_level1.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level1.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 1"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=2
LEVEL_KEYS="TCurentLevel 1 TUnlockedLevel 1"
WHAT="Warden level 2"
source "$(dirname "$0")/real_play.sh"

ACTION="1225 381" DOOR="1054 551"
moves() {
    tap c 1.5                                   # the opening cutscene skipped
    walk_to_marker $DOOR 12 || return 1; tap f 1.2    # the station's door
    walk_to_marker $ACTION 12 || return 1; tap e 1.5  # the speed camera
    walk_to_marker $DOOR 15 || return 1; tap f 1.2    # back round and out: the door again
    walk_to_marker $ACTION 15 || return 1; tap e 1.5  # the car's boot
    walk_to_marker $ACTION 10 || return 1; tap e 0.6  # the driver's door
    tap c 1.5
    hold Up 7; sleep 0.5                        # to the highway's stop point
    tap f 0.6; tap c 1.5                        # out of the car
    walk_to_marker $ACTION 8 || return 1; tap e 1.5   # the camera out of the boot
    walk_to_marker $ACTION 10 || return 1; tap e 1.5  # set up by the road
    tap c 1.5; tap e 3.5                        # the speeder caught: arrest him
}
play_three_times
