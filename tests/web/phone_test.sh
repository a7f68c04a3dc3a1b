#!/usr/bin/env bash
# The phone test of the web build: serves WEB_OUT on 127.0.0.1 and plays it in Debian's chromium
# as a phone (phone_test.mjs). puppeteer-core comes from package-lock.json (npm ci, once).
#   tests/web/phone_test.sh WEB_OUT [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: phone_test.sh WEB_OUT [--shots DIR]}
shift
if ! command -v "${CHROMIUM:-chromium}" >/dev/null 2>&1; then
  echo "phone test: chromium is missing (scripts/bootstrap installs it)"
  echo "summary: 0 passed, 1 failed"
  exit 1
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "phone test: npm ci failed"; echo "summary: 0 passed, 1 failed"; exit 1; }
fi
log=$(mktemp)
node "$here/../../tools/web/serve.mjs" "$out" 0 >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$log"' EXIT
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^serving .* on \(http:[^ ]*\)$/\1/p' "$log")
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "phone test: the server did not start: $(cat "$log")"; echo "summary: 0 passed, 1 failed"; exit 1; }
CHROMIUM=$(command -v "${CHROMIUM:-chromium}") node "$here/phone_test.mjs" "$url" "$@"
