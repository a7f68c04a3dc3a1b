#!/usr/bin/env bash
# Warden level 4 of the player's count played by touch alone in a real window: the mouse is the
# finger (xdotool), no key is pressed. It drags the on-screen stick, holds the gas pedal, taps the
# buttons where they show, and at the line-up taps the driver it sees holding the bottle (the one
# in the red shirt, found on the screen). Passes when the level was won.
#   warden_level3_touch.sh DAYSHIFT
set -uo pipefail
GAME=${1:?usage: warden_level3_touch.sh DAYSHIFT}
SCENE=TrafficGamePlayMain
READY="Traffic GamePlay level : 3"
UNLOCK_KEY=TUnlockedLevel
UNLOCK_VALUE=4
LEVEL_KEYS="TCurentLevel 3 TUnlockedLevel 3"
WHAT="Warden level 4 by touch"
source "$(dirname "$0")/real_play.sh"

SKIP="1165 600" ACTION="1165 450" GAS="1170 605" GET_OFF="1140 300" ARREST="540 475"
# The stick: a finger down on the pad, pushed up (forward), held for SECONDS, lifted.
stick_forward() {
    xdotool mousemove --sync 180 560 mousedown 1 sleep 0.1 mousemove --sync 180 470 sleep "$1" mouseup 1
    sleep 0.3
}
# The red shirt of the driver who holds the bottle: "X Y AREA" of the largest red patch in the
# middle of the screen (large once the line-up camera shows the two drivers).
red_shirt() {
    convert "$work/screen.ppm" -crop 700x460+300+230 +repage -fuzz 12% -fill black +opaque '#e04436' \
        -fill white -opaque '#e04436' -define connected-components:verbose=true \
        -define connected-components:area-threshold=300 -connected-components 8 null: 2> /dev/null |
        awk 'NR > 2 && $NF ~ /255/ { split($3, c, ","); if ($4 > best) { best = $4; out = int(c[1]) + 300 " " int(c[2]) + 230 " " $4 } }
             END { if (out != "") print out }'
}
moves() {
    click $SKIP 1.2                       # the opening cutscene skipped
    stick_forward 1.15; click $ACTION 0.3 # on to the bike
    click $SKIP 1.2
    press $GAS 7; sleep 0.3               # down the street to the crash
    click $GET_OFF 0.3; click $SKIP 1.2
    # To the line-up, a step at a time, pressing Action after each until the line-up shows.
    local x y a tries
    for tries in 1 2 3 4 5 6 7 8; do
        stick_forward 0.8; click $ACTION 1.5
        look; read -r x y a <<< "$(red_shirt)"
        [ "${a:-0}" -gt 1500 ] && break
    done
    [ "${a:-0}" -gt 1500 ] || { echo "the line-up never showed"; return 1; }
    click "$x" "$y" 1.2
    click $ARREST 3.5
}
play_three_times
