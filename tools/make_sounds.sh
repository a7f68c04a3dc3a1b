#!/usr/bin/env bash
# Makes the game's short sound clips: make_sounds.sh OUTDIR [SOX]
# Mono 44.1 kHz WAV files, synthesised with sox in repeatable mode so every build writes the same
# bytes, then stored as 4-bit IMA ADPCM (a quarter of the size, which the web download feels most;
# SDL decodes it on load in both builds). Without sox (SOX empty or missing) it writes silent clips of the same lengths, so the
# game still finds every clip by name.
set -euo pipefail

out=${1:?usage: make_sounds.sh OUTDIR [SOX]}
sox=${2:-}
mkdir -p "$out"

# name and length in seconds (the silent fallback uses the lengths)
clips="button:0.06 footstep:0.12 horn:0.7 coins:0.4 siren:1.6 engine_loop:1.0 alarm:2.0 celebration:1.6
win_jingle:1.2 fail_jingle:1.2 music_menu:8.0 music_warden:8.0 music_family:8.0"

silent_wav() {  # file seconds
    local file=$1 samples bytes
    samples=$(awk -v s="$2" 'BEGIN { printf "%d", s * 44100 }')
    bytes=$((samples * 2))
    le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
    {
        printf 'RIFF'; printf "$(le32 $((36 + bytes)))"; printf 'WAVEfmt '
        printf "$(le32 16)"; printf '\x01\x00\x01\x00'; printf "$(le32 44100)"; printf "$(le32 88200)"
        printf '\x02\x00\x10\x00'; printf 'data'; printf "$(le32 "$bytes")"
        head -c "$bytes" /dev/zero
    } > "$file.tmp"
    mv "$file.tmp" "$file"
}

if [ -z "$sox" ] || ! command -v "$sox" > /dev/null 2>&1; then
    echo "make_sounds: sox not found, writing silent clips to $out" >&2
    for c in $clips; do silent_wav "$out/${c%%:*}.wav" "${c##*:}"; done
    exit 0
fi

mono() { "$sox" -R -r 44100 -c 1 -n -b 16 -c 1 "$@"; }
# Two tones at once: synthesise in stereo, then mix down.
duo() { "$sox" -R -r 44100 -c 2 -n -b 16 -c 1 "$@"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mono "$tmp/button.wav" synth 0.06 sine 1400 fade q 0.002 0.06 0.045 gain -n -6
mono "$tmp/footstep.wav" synth 0.12 brownnoise lowpass 500 fade q 0.003 0.12 0.09 gain -n -4
duo "$tmp/horn.wav" synth 0.7 sawtooth 415 sawtooth 523 remix - lowpass 2500 fade 0.01 0.7 0.05 gain -n -3

mono "$tmp/ping1.wav" synth 0.12 sine 1976 fade q 0.002 0.12 0.1 gain -n -6
mono "$tmp/ping2.wav" synth 0.28 sine 2637 fade q 0.002 0.28 0.25 gain -n -6
"$sox" "$tmp/ping1.wav" "$tmp/ping2.wav" "$tmp/coins.wav"

mono "$tmp/up.wav" synth 0.4 sine 650:1250 gain -n -4
mono "$tmp/down.wav" synth 0.4 sine 1250:650 gain -n -4
"$sox" "$tmp/up.wav" "$tmp/down.wav" "$tmp/up.wav" "$tmp/down.wav" "$tmp/siren.wav"

# Whole cycles of every tone and of the tremolo in 1 s, so the clip loops without a click.
duo "$tmp/engine_loop.wav" synth 1.0 sawtooth 55 sawtooth 110 remix - lowpass 400 tremolo 10 40 gain -n -6

# The wake-up alarm: a bright beep-beep, four times.
mono "$tmp/beep.wav" synth 0.12 square 2200 gain -n -10
mono "$tmp/gap.wav" trim 0 0.13
"$sox" "$tmp/beep.wav" "$tmp/gap.wav" "$tmp/beep.wav" "$tmp/gap.wav" "$tmp/ab.wav"
"$sox" "$tmp/ab.wav" "$tmp/ab.wav" "$tmp/ab.wav" "$tmp/ab.wav" "$tmp/alarm.wav"

# Jingles: a rising arpeggio for a win, a falling one for a fail, a sparkle for the celebration.
note() { mono "$tmp/$1.wav" synth "$2" pluck "$3" fade q 0.005 "$2" 0.1 gain -n -6; }
note w1 0.2 C5; note w2 0.2 E5; note w3 0.2 G5; note w4 0.6 C6
"$sox" "$tmp/w1.wav" "$tmp/w2.wav" "$tmp/w3.wav" "$tmp/w4.wav" "$tmp/win_jingle.wav"
note f1 0.3 G4; note f2 0.3 Eb4; note f3 0.6 C4
"$sox" "$tmp/f1.wav" "$tmp/f2.wav" "$tmp/f3.wav" "$tmp/fail_jingle.wav"
note c1 0.2 G5; note c2 0.2 C6; note c3 0.2 E6; note c4 0.2 G6; note c5 0.8 C7
"$sox" "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c3.wav" "$tmp/c4.wav" "$tmp/c5.wav" "$tmp/celebration.wav"

# Music loops: eight bars of plucked chords over a bass, 8 s at 120 bpm, so the loop is seamless.
loop() {  # name root-notes...
    local name=$1 i=0 parts=()
    shift
    for n in "$@"; do
        duo "$tmp/$name-$i.wav" synth 1.0 pluck "$n" pluck "$n" remix - fade q 0.005 1.0 0.3 gain -n -12
        parts+=("$tmp/$name-$i.wav")
        i=$((i + 1))
    done
    "$sox" "${parts[@]}" "$tmp/$name.wav"
}
loop music_menu C4 G3 A3 F3 C4 G3 F3 G3
loop music_warden E3 E3 G3 A3 E3 E3 D3 B2
loop music_family F4 A4 C5 A4 Bb4 G4 C5 C4

# The alarm's square wave has edges ADPCM smears into a buzz, and as 16-bit PCM it packs small anyway.
keep_pcm=" alarm "
for c in $clips; do
    name=${c%%:*}
    if [[ $keep_pcm == *" $name "* ]]; then
        mv "$tmp/$name.wav" "$out/$name.wav"
    else
        "$sox" -R "$tmp/$name.wav" -e ima-adpcm "$tmp/$name.adpcm.wav"
        mv "$tmp/$name.adpcm.wav" "$out/$name.wav"
    fi
done
