#!/usr/bin/env bash
# Warden level 7 of the player's count played with real keys from xdotool in a real window: the
# keys and pauses of e2e/warden_level6_win_keys.play as real key events. Passes when the level was won.
#   warden_level6.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level6.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 6"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=7
LEVEL_KEYS="TCurentLevel 6 TUnlockedLevel 6"
WHAT="Warden level 7"
source "$(dirname "$0")/real_play.sh"

moves() {
    keys_of "$(dirname "$0")/../e2e/warden_level6_win_keys.play"
    sleep 3.5  # the win panel comes a moment after the last step
}
play_three_times
