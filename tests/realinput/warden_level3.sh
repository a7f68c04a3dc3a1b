#!/usr/bin/env bash
# Warden level 4 of the player's count played with real keys from xdotool in a real window: the
# keys and pauses of e2e/warden_level3_keys.play as real key events. Passes when the level was won.
#   warden_level3.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level3.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 3"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=4
LEVEL_KEYS="TCurentLevel 3 TUnlockedLevel 3"
WHAT="Warden level 4"
source "$(dirname "$0")/real_play.sh"

moves() {
    keys_of "$(dirname "$0")/../e2e/warden_level3_keys.play"
    sleep 3.5  # the win panel comes a moment after the last step
}
play_three_times
