#!/usr/bin/env bash
# Warden level 5 of the player's count played in a real window with real keys from xdotool, the
# way a player does it: the chase is steered by where the taxi's marker shows on the screen, and
# each ram is seen on the HUD's hit count, after which the car backs off and rams again.
# Passes when the level was won.
#   warden_level4.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level4.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 4"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=5
LEVEL_KEYS="TCurentLevel 4 TUnlockedLevel 4"
WHAT="Warden level 5"
source "$(dirname "$0")/real_play.sh"

ACTION="1225 381"
HITS="84 52 146 226 #ffd54f"  # the number after "Hits", in its yellow
ARREST="605 439"                # the task-complete panel's Arrest button

# Drives at the marker, backing off after each ram the hit count shows, until the offender is
# caught (the panel's Arrest button shows) or SECONDS pass.
chase() {
    local end=$(( $(date +%s%N) + $1 * 1000000000 )) hits=0 x y a
    # The count shows once he sits in the car: "0".
    look
    while [ "$(colour_count $HITS)" -lt 20 ] && [ "$(date +%s%N)" -lt "$end" ]; do sleep 0.1; look; done
    shape_of $HITS "$work/hits.png"
    while [ "$(date +%s%N)" -lt "$end" ]; do
        look
        if glyph_at $ARREST; then let_go; return 0; fi
        # Another number: its shape differs from the last one's by far more than the frame-to-frame
        # flicker of its edges, and still does a look later (not a frame caught mid-draw).
        shape_of $HITS "$work/now.png"
        if [ "$(shape_change "$work/hits.png" "$work/now.png")" -gt 25 ] && look && shape_of $HITS "$work/now.png" &&
            [ "$(shape_change "$work/hits.png" "$work/now.png")" -gt 25 ]; then
            cp "$work/now.png" "$work/hits.png"; hits=$((hits + 1))
            echo "hit $hits"
            # Rammed: the taxi stands a moment; back off and come again.
            let_go; hold Down 0.7
            continue
        fi
        read -r x y a <<< "$(marker)"
        key_state Up on
        if [ -z "${x:-}" ]; then key_state Left off; key_state Right off
        elif [ "$x" -lt 610 ]; then key_state Right off; key_state Left on
        elif [ "$x" -gt 670 ]; then key_state Left off; key_state Right on
        else key_state Left off; key_state Right off; fi
        sleep 0.03
    done
    let_go
    return 1
}

moves() {
    tap c 1.5                                        # the opening cutscene skipped
    walk_to_marker $ACTION 6 || return 1; tap e 0.6  # into the police car (straight ahead)
    tap c 1.5
    chase 120 || return 1
    tap e 3.5                                        # the taxi stopped: arrest him
}
play_three_times
