#!/usr/bin/env bash
# Warden level 10 of the player's count played with real keys from xdotool in a real window: the
# keys and pauses of e2e/warden_level9_win_keys.play as real key events. Passes when the level was won.
#   warden_level9.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level9.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 9"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=10
LEVEL_KEYS="TCurentLevel 9 TUnlockedLevel 9"
WHAT="Warden level 10"
source "$(dirname "$0")/real_play.sh"

moves() {
    keys_of "$(dirname "$0")/../e2e/warden_level9_win_keys.play"
    sleep 3.5  # the win panel comes a moment after the last step
}
play_three_times
