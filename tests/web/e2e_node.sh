#!/usr/bin/env bash
# Runs every end-to-end script of tests/e2e against the WebAssembly build under node, as CTest runs
# them against the native game: each on a fresh data folder, and the restart pairs on a shared one.
#   tests/web/e2e_node.sh WEB_BUILD_DIR [NATIVE_DAYSHIFT]
# With NATIVE_DAYSHIFT the same scripts run natively too, in the same run, and the two wall times
# are printed side by side. The last line is "summary: N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
web=${1:?usage: e2e_node.sh WEB_BUILD_DIR [NATIVE_DAYSHIFT]}
native=${2:-}
game="$web/app/dayshift-node.js"
[ -f "$game" ] || { echo "e2e_node.sh: $game is missing (scripts/web builds it)"; echo "summary: 0 passed, 1 failed"; exit 1; }
jobs=${DAYSHIFT_TEST_JOBS:-4}
work=$(mktemp -d "${TMPDIR:-/tmp}/dayshift-web-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One line per run: "<name> <command...>"; restart pairs run in order within one line.
runs() {
  local prog=("$@")
  for s in "$repo"/tests/e2e/*.play; do
    local n
    n=$(basename "$s" .play)
    printf '%s\0' "$n|${prog[*]} --headless --fresh --data-dir $work/\$RUN/$n --script $s"
  done
  printf '%s\0' "check_scenes|${prog[*]} --check-scenes"
  printf '%s\0' "demo_tour|${prog[*]} --headless --fresh --data-dir $work/\$RUN/demo_tour"
  printf '%s\0' "restart_wardrobe|${prog[*]} --headless --fresh --data-dir $work/\$RUN/rw --script $repo/tests/e2e/restart/wardrobe_buy.play && ${prog[*]} --headless --data-dir $work/\$RUN/rw --script $repo/tests/e2e/restart/wardrobe_keeps.play"
  printf '%s\0' "front_end_restart|${prog[*]} --headless --fresh --data-dir $work/\$RUN/fe --script $repo/tests/e2e/front_end_fresh_install.play && ${prog[*]} --headless --data-dir $work/\$RUN/fe --script $repo/tests/e2e/restart/front_end_spanish_kept.play"
}

# Runs the list for one program; prints the failures and leaves "passed failed seconds" in $work/RUN.result.
run_all() {
  local run=$1; shift
  mkdir -p "$work/$run"
  local t0
  t0=$(date +%s.%N)
  runs "$@" | RUN=$run xargs -0 -P "$jobs" -I{} bash -c '
    line="$1"; name=${line%%|*}; cmd=${line#*|}
    out="$0/$RUN/$name.log"
    if eval "$cmd" >"$out" 2>&1; then echo "ok $name"; else echo "FAIL $name"; fi' "$work" {} >"$work/$run.list"
  local t1
  t1=$(date +%s.%N)
  local passed failed
  passed=$(grep -c '^ok ' "$work/$run.list")
  failed=$(grep -c '^FAIL ' "$work/$run.list")
  grep '^FAIL ' "$work/$run.list" | while read -r _ name; do
    echo "--- $run: $name failed; its last lines:"
    tail -n 8 "$work/$run/$name.log"
  done
  echo "$passed $failed $(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')" >"$work/$run.result"
}

export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
run_all wasm node --no-experimental-fetch "$game"
read -r wp wf wt <"$work/wasm.result"
echo "wasm under node: $wp passed, $wf failed in $(printf '%.1f' "$wt") s ($jobs at a time)"
if [ -n "$native" ]; then
  run_all native "$native"
  read -r np nf nt <"$work/native.result"
  echo "native:          $np passed, $nf failed in $(printf '%.1f' "$nt") s ($jobs at a time)"
  echo "wasm / native wall time: $(awk -v a="$wt" -v b="$nt" 'BEGIN{printf "%.2f", a/b}')"
fi
echo "summary: $wp passed, $wf failed"
[ "$wf" = 0 ]
