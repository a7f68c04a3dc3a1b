#!/usr/bin/env bash
# The web build's download as a browser receives it with gzip on the wire: each served file
# compressed alone with gzip -9, then the data package's share by asset folder (each asset file
# compressed alone, so the parts add up to a little more than the package).
#   bench/web_size.sh [BUILD_WEB]   (default build-web)
set -euo pipefail
build=${1:-build-web}
web=$build/web
[ -f "$web/dayshift.wasm" ] || { echo "web_size: no web build in $web (run scripts/web)" >&2; exit 1; }
gz() { gzip -9c "$1" | wc -c; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f", b / 1e6 }'; }
total=0
printf '%-24s %10s %10s\n' file raw gzip
while IFS= read -r f; do
  raw=$(stat -c %s "$f"); z=$(gz "$f"); total=$((total + z))
  printf '%-24s %10s %10s\n' "${f#$web/}" "$(mb "$raw")" "$(mb "$z")"
done < <(find "$web" -type f | sort)
printf '%-24s %10s %10s\n' "download" "" "$(mb "$total")"
echo
printf '%-24s %10s\n' "data by folder" gzip
for d in "$build"/assets/*/; do
  sum=0
  while IFS= read -r f; do sum=$((sum + $(gz "$f"))); done < <(find "$d" -type f)
  printf '%-24s %10s\n' "$(basename "$d")" "$(mb "$sum")"
done
