#!/usr/bin/env bash
# Warden level 6 of the player's count played with real keys from xdotool in a real window: the
# keys and pauses of e2e/warden_level5_win_keys.play as real key events. Passes when the level was won.
#   warden_level5.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level5.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 5"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=6
LEVEL_KEYS="TCurentLevel 5 TUnlockedLevel 5"
WHAT="Warden level 6"
source "$(dirname "$0")/real_play.sh"

moves() {
    keys_of "$(dirname "$0")/../e2e/warden_level5_win_keys.play"
    sleep 3.5  # the win panel comes a moment after the last step
}
play_three_times
