#!/usr/bin/env bash
# Workload W against the peer engine's run of the same workload, side by side in one run: for
# each scale K, the peer's own run.sh (one warm-up and RUNS timed runs), then ours the same way,
# and the ratio of the medians (peer / ours: how many times faster we are).
#
#   bench/workload_w_vs_peer.sh PEER_DIR [BUILD_DIR]
#
# PEER_DIR is a writable copy of the peer's folder (its run.sh installs the peer if it is
# missing and writes its logs there). SCALES (default "1 4") and RUNS (default 5) as in run.sh.
set -euo pipefail
peer=${1:?usage: $0 PEER_DIR [BUILD_DIR]}
build=${2:-build}
w="$build/bench/workload_w"
[ -x "$w" ] || { echo "$w: not built" >&2; exit 2; }
[ -x "$peer/run.sh" ] || { echo "$peer/run.sh: not found" >&2; exit 2; }
RUNS=${RUNS:-5}
SCALES=${SCALES:-"1 4"}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours() { "$w" --scale "$1" | sed -n 's/^RESULT .* us_per_frame=\([0-9.]*\) .*/\1/p'; }

for k in $SCALES; do
	p=$(RUNS=$RUNS SCALES=$k "$peer/run.sh" | sed -n 's/^K=[0-9]*  us\/frame median \([0-9.]*\) .*/\1/p')
	ours "$k" >/dev/null
	o=$(for i in $(seq 1 "$RUNS"); do ours "$k"; done | median)
	printf 'K=%s  peer %s us/frame  ours %s us/frame  peer/ours %.1fx\n' "$k" "$p" "$o" "$(awk "BEGIN { print $p / $o }")"
done
