#!/usr/bin/env bash
# Family level 3 of the player's count (the bowl) played with real input from xdotool in a
# real window: the keys and pauses of e2e/family_level2_bowl.play, its standing turns as
# mouse drags. Passes when the level was won.
#   family_level2.sh DAYSHIFT
set -uo pipefail
source "$(dirname "$0")/real_play.sh"
family_level 2 "${1:?usage: family_level2.sh DAYSHIFT}"

moves() {
    keys_of "$(dirname "$0")/../e2e/family_level2_bowl.play"
    sleep 1.5  # the win panel comes a moment after the last step
}
play_three_times
