#!/usr/bin/env bash
# Makes the game's short sound clips: make_sounds.sh OUTDIR [SOX]
# 16-bit mono 44.1 kHz WAV files, synthesised with sox in repeatable mode so every build writes the
# same bytes. Without sox (SOX empty or missing) it writes silent clips of the same lengths, so the
# game still finds every clip by name.
set -euo pipefail

out=${1:?usage: make_sounds.sh OUTDIR [SOX]}
sox=${2:-}
mkdir -p "$out"

# name and length in seconds (the silent fallback uses the lengths)
clips="button:0.06 footstep:0.12 horn:0.7 coins:0.4 siren:1.6 engine_loop:1.0"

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

for c in $clips; do mv "$tmp/${c%%:*}.wav" "$out/${c%%:*}.wav"; done
