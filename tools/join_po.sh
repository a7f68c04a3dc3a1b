#!/usr/bin/env bash
# Joins one language's translation files into one catalogue: join_po.sh OUT MAIN.po [AREA.po ...]
# MAIN.po carries the header. A term given in two files is an error naming both, since msgcat
# would otherwise keep one of them silently.
set -euo pipefail
out=$1; shift
if [ "$#" -gt 1 ]; then
  dups=$(msgcomm --more-than=1 --no-location --omit-header "$@" | sed -n 's/^msgid "\(.*\)"$/\1/p' || true)
  if [ -n "$dups" ]; then
    echo "translations: these terms are given in more than one of $*:" >&2
    echo "$dups" >&2
    exit 1
  fi
fi
msgcat --use-first --no-location -o "$out" "$@"
