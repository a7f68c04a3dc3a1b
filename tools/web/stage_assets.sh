#!/usr/bin/env bash
# Gathers the web build's data package: the source assets (scenes, prefabs, cutscenes, textures,
# the demo) without the translators' .po files, and the build's own (translations, sounds, font).
#   stage_assets.sh SOURCE_ASSETS BUILT_ASSETS STAGE
set -euo pipefail
src=$1 built=$2 stage=$3
rm -rf "$stage"
mkdir -p "$stage"
(cd "$src" && find . -type f ! -name '*.po' -print0 | while IFS= read -r -d '' f; do
  mkdir -p "$stage/$(dirname "$f")"
  cp "$f" "$stage/$f"
done)
cp -r "$built"/. "$stage"/
touch "$stage/.staged"
