# Shared by the real-input tests (sourced): a virtual X server of their own, the real window build,
# key events from xdotool, and the game's own store reader to tell whether the level was won.
# A test sets GAME, SCENE (the scene to start), READY (a log line meaning the level has started),
# UNLOCK_KEY (the store key that reaches UNLOCK_VALUE, default 1, on a win), WHAT (for messages),
# optionally LEVEL_KEYS ("TCurentLevel 3 TUnlockedLevel 3": saved before the start, as the level
# selection leaves them), defines moves() (the player's keys, mouse and fingers), and calls
# play_three_times; for a Family level `family_level N "$1"` sets all but moves(). Skips (77) where
# Xvfb or xdotool is missing.
# On a win it prints "won WHAT with real input" and, where the game logged it, the clock used.
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x720x24 3> "$work/display" 2> /dev/null &
xvfb=$!
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# A loaded machine may take seconds to bring the server up.
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
tap() { xdotool key "$1"; sleep "${2:-0.6}"; }
# The mouse, as a finger on a phone: click X Y [PAUSE], press X Y SECONDS (held, then let go).
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep "${3:-0.6}"; }
press() { xdotool mousemove --sync "$1" "$2" mousedown 1; sleep "$3"; xdotool mouseup 1; }
# Turns the Family view (and the father with it) by dragging the mouse across the middle of the
# screen: DEGREES to the right, negative to the left. A drag turns by the pixels moved, 1.5
# degrees each, however many frames a loaded machine draws meanwhile; a held key turns by the
# time the game saw it held, which a stall can stretch. Spread over a few moves so that a slow
# frame still sees the button held while the pointer travels.
turn() {
    local px third
    px=$(awk -v d="$1" 'BEGIN { printf "%d", d / 1.5 }')
    third=$((px / 3))
    xdotool mousemove 640 300 sleep 0.1 mousedown 1 sleep 0.25 \
        mousemove_relative -- "$third" 0 sleep 0.2 mousemove_relative -- "$third" 0 sleep 0.2 \
        mousemove_relative -- "$((px - 2 * third))" 0 sleep 0.25 mouseup 1
    sleep 0.5
}

# Reading the screen as the player does (ImageMagick): what is shown decides the next key.
# The frame now, as a file the readers below look at.
# REALINPUT_TRACE=DIR keeps every frame looked at there (small JPEGs, to see what went wrong).
look_count=0
look() {
    import -window root "$work/screen.ppm" 2> /dev/null
    if [ -n "${REALINPUT_TRACE:-}" ]; then
        look_count=$((look_count + 1))
        convert "$work/screen.ppm" -resize 50% "$REALINPUT_TRACE/$(printf %05d $look_count).jpg" 2> /dev/null
    fi
}
# The guidance marker (the yellow pin over a target, or the yellow arrow at the screen's edge
# when the target is off screen): prints "X Y AREA" of its centre, or nothing when none shows.
marker() {
    convert "$work/screen.ppm" -fuzz 6% -fill black +opaque '#FFD91A' -fill white -opaque '#FFD91A' \
        -define connected-components:verbose=true -define connected-components:area-threshold=150 \
        -connected-components 8 null: 2> /dev/null |
        awk 'NR > 2 && $NF ~ /255/ { split($3, c, ","); if ($4 > best) { best = $4; out = int(c[1]) " " int(c[2]) " " $4 } }
             END { if (out != "") print out }'
}
# Whether a control shows its key glyph (the small white box with a dark letter) with its top-left
# corner near X Y: the action button's E at 1225 381, the door's F at 1054 551.
glyph_at() {
    convert "$work/screen.ppm" -crop "24x24+$1+$2" -colorspace gray -format '%[fx:mean] %[fx:minima]' info: 2> /dev/null |
        awk '{ exit !($1 > 0.76 && $2 < 0.25) }'
}
# How many pixels of a region (W H X Y) show the colour COLOUR: tells whether something drawn in
# that colour shows there at all.
colour_count() {
    convert "$work/screen.ppm" -crop "$1x$2+$3+$4" -fuzz 8% -fill black +opaque "$5" -fill white -opaque "$5" \
        -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info: 2> /dev/null
}
# The shape of what a region (W H X Y) shows in COLOUR, kept as FILE: a number shown there is told
# from another by comparing shapes (shape_change), not pixel counts, which the see-through panel
# behind it makes waver by a few pixels from frame to frame.
shape_of() {
    convert "$work/screen.ppm" -crop "$1x$2+$3+$4" +repage -fuzz 12% -fill black +opaque "$5" -fill white \
        -opaque "$5" -colorspace gray -threshold 50% "$6" 2> /dev/null
}
# How many pixels two shapes differ in.
shape_change() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'; }
# A movement key held or let go, remembered so that steering changes only what it must.
declare -A down=()
key_state() {  # KEY on|off
    if [ "$2" = on ] && [ -z "${down[$1]:-}" ]; then xdotool keydown "$1"; down[$1]=1
    elif [ "$2" = off ] && [ -n "${down[$1]:-}" ]; then xdotool keyup "$1"; unset "down[$1]"; fi
}
let_go() { for k in "${!down[@]}"; do xdotool keyup "$k"; done; down=(); }
# On foot: walks at the marker, steering as its place on the screen says, until the control whose
# glyph is at GX GY shows (true) or SECONDS pass (false). He walks relative to the camera, so a
# marker left of the middle is turned to with A while W is held, and one behind (an arrow low on
# the screen) by walking towards its side until it comes round.
walk_to_marker() {  # GX GY SECONDS
    local end=$(( $(date +%s%N) + ${3%.*} * 1000000000 )) x y a
    while [ "$(date +%s%N)" -lt "$end" ]; do
        look
        if glyph_at "$1" "$2"; then let_go; return 0; fi
        read -r x y a <<< "$(marker)"
        if [ -z "${x:-}" ]; then key_state w on; key_state a off; key_state d off
        elif [ "$y" -gt 560 ] && [ "$a" -lt 700 ]; then  # behind him: turn first
            key_state w off
            if [ "$x" -lt 640 ]; then key_state d off; key_state a on; else key_state a off; key_state d on; fi
        else
            key_state w on
            if [ "$x" -lt 600 ]; then key_state d off; key_state a on
            elif [ "$x" -gt 680 ]; then key_state a off; key_state d on
            else key_state a off; key_state d off; fi
        fi
        sleep 0.05
    done
    let_go
    return 1
}

# Plays the keys of a keyboard-only automation script as real key events, with its waits as real
# time: its key, wait and frames lines; everything else (its checks, its set-up) is left out.
# A button tapped while nothing moves him gets a moment more, as a player's eye gives it: a real
# window under load draws fewer frames than the script's 60 a second, and the next button may
# not be on screen yet.
# With DRAG_TURNS=RATE (degrees a second, as the game turns on a held key) a turn key held while
# he stands is played as a mouse drag of the same angle (see turn): the Family levels, whose routes
# are a row of standing turns and walks, then do not drift with the machine's load.
keys_of() {
    local verb a b held=0 turning= turned=0
    while read -r verb a b _; do
        if [ -n "${DRAG_TURNS:-}" ]; then
            case "$verb $a $b" in
                "key A down"|"key Left down"|"key D down"|"key Right down")
                    if [ "$held" -le 0 ] && [ -z "$turning" ]; then
                        case "$a" in A|Left) turning=-1 ;; *) turning=1 ;; esac
                        turned=0
                        continue
                    fi ;;
                "key A up"|"key Left up"|"key D up"|"key Right up")
                    if [ -n "$turning" ]; then
                        turn "$(awk -v s="$turned" -v r="$DRAG_TURNS" -v d="$turning" 'BEGIN { printf "%.1f", d * s * r }')"
                        turning=
                        continue
                    fi ;;
            esac
            if [ -n "$turning" ]; then
                case "$verb" in
                    wait) turned=$(awk -v t="$turned" -v s="$a" 'BEGIN { print t + s }') ;;
                    frames) turned=$(awk -v t="$turned" -v n="$a" 'BEGIN { print t + n / 60 }') ;;
                    key) echo "keys_of: $1 presses $a while turning" >&2; return 1 ;;
                esac
                continue
            fi
        fi
        case "$verb" in
            key)
                local moving=false
                case "$a" in W|A|S|D|Up|Down|Left|Right|LeftShift) moving=true ;; esac
                case "$a" in
                    LeftShift) a=Shift_L ;; Space) a=space ;; Return|Escape|Left|Right|Up|Down|Tab) ;;
                    Pad*) echo "keys_of: $1 uses the pad ($a)" >&2; return 1 ;;
                    *) a=$(printf '%s' "$a" | tr 'A-Z' 'a-z') ;;
                esac
                if [ "$b" = down ]; then
                    xdotool keydown "$a"
                    $moving && held=$((held + 1))
                else
                    xdotool keyup "$a"
                    if $moving; then held=$((held - 1)); elif [ "$held" -le 0 ]; then sleep "${BUTTON_PAUSE:-0.4}"; fi
                fi ;;
            wait) sleep "$a" ;;
            frames) sleep "$(awk -v n="$a" 'BEGIN { printf "%.3f", n / 60 }')" ;;
        esac
    done < "$1"
}

# The Family level of index N (the player's count is N + 1), started as the level selection
# starts it: family_level N DAYSHIFT.
family_level() {
    local n=$1
    GAME=$2
    SCENE="Game Play"
    READY="Level $((n + 1)) Started"
    LEVEL_KEYS="CurentLevel $n UnlockedLevel $n"
    UNLOCK_KEY=UnlockedLevel
    UNLOCK_VALUE=$((n + 1))
    WHAT="Family level $((n + 1))"
    DRAG_TURNS=90  # the view's key turn: 60 a second times 1.5 degrees
}

play() {
    rm -rf "$work/data"
    if [ -n "${LEVEL_KEYS:-}" ]; then
        # Saved as the level selection saves them; the game's own store writer does it.
        set -- $LEVEL_KEYS
        : > "$work/prep.play"
        while [ $# -ge 2 ]; do printf 'store set %s %s\n' "$1" "$2" >> "$work/prep.play"; shift 2; done
        "$GAME" --headless --data-dir "$work/data" --script "$work/prep.play" > /dev/null 2>&1 || { echo "could not save $LEVEL_KEYS"; return 1; }
    fi
    # No adverts, so nothing covers the level; the window build paced at 60 fps as a player has it.
    SDL_AUDIODRIVER=dummy "$GAME" --data-dir "$work/data" --scene "$SCENE" --ads all=empty > "$work/log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do grep -q "$READY" "$work/log" && break; sleep 0.1; done
    sleep 0.5
    xdotool mousemove --sync 640 300  # the keyboard follows the pointer where no window manager runs
    moves
    # What the player saw at the end (tools/realinput keeps it beside the output).
    if [ -n "${REALINPUT_SHOTS:-}" ] && command -v import > /dev/null; then
        import -window root "$REALINPUT_SHOTS/$(basename "$0" .sh)-end.png" 2> /dev/null
    fi
    kill -TERM "$pid"; wait "$pid"; pid=
    # The game's own store reader says whether the next level opened.
    printf 'expect store %s %s\n' "$UNLOCK_KEY" "${UNLOCK_VALUE:-1}" > "$work/check.play"
    if "$GAME" --headless --data-dir "$work/data" --script "$work/check.play" > "$work/check" 2>&1; then
        local clock
        clock=$(grep -o '[0-9-]* s of the clock used, [0-9-]* s left' "$work/log" | tail -1)
        echo "won $WHAT with real input${clock:+ ($clock)}"
        return 0
    fi
    grep "expect store" "$work/check"
    return 1
}

# Real time on a shared machine: a stall can spoil the timing, so a lost run is played again from
# fresh settings, up to three times; what must never happen is a win that is not seen.
play_three_times() {
    for attempt in 1 2 3; do
        if play; then exit 0; fi
        echo "attempt $attempt: not won"
    done
    echo "$WHAT was not won; the game said:"
    grep -v "screen view" "$work/log" | tail -20
    exit 1
}
