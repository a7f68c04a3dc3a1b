#!/usr/bin/env bash
# Finishes the web build's folder beside the game's script, wasm and data: the page, its script,
# the manifest, the service worker with this build's version and file list, and the icons, drawn
# here from shapes (ImageMagick).
#   finish_page.sh SHELL_DIR OUT_DIR
set -euo pipefail
shell=$1 out=$2
cp "$shell/index.html" "$shell/page.js" "$shell/manifest.webmanifest" "$out/"

mkdir -p "$out/icons"
stamp="$out/icons/.made-from"
want=$(sha256sum "$0" | cut -c1-16)
if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  command -v convert >/dev/null || { echo "finish_page.sh: ImageMagick's convert is missing (scripts/bootstrap)" >&2; exit 1; }
  # A traffic light on a night-blue tile with the road's yellow line under it. The maskable icon
  # keeps everything inside the middle 80 %, as launchers crop to a circle or a squircle.
  draw_icon() {  # size scale(of the drawing, 1 = full tile) rounded(0/1) file
    local s=$1 k=$2 round=$3 file=$4
    local c=$((s / 2))
    local u
    u=$(awk -v s="$s" -v k="$k" 'BEGIN{printf "%.3f", s*k/100}')
    local r=0
    [ "$round" = 1 ] && r=$((s * 18 / 100))
    convert -size "${s}x${s}" xc:none \
      -fill '#1d2b3a' -draw "roundrectangle 0,0 $((s - 1)),$((s - 1)) $r,$r" \
      -fill '#f2b233' -draw "$(awk -v c="$c" -v u="$u" 'BEGIN{printf "rectangle %d,%d %d,%d", c-u*30, c+u*30, c+u*30, c+u*36}')" \
      -fill '#2b2f36' -stroke '#0e1620' -strokewidth "$(awk -v u="$u" 'BEGIN{printf "%.1f", u*1.5}')" \
      -draw "$(awk -v c="$c" -v u="$u" 'BEGIN{printf "roundrectangle %d,%d %d,%d %d,%d", c-u*14, c-u*38, c+u*14, c+u*24, u*6, u*6}')" \
      -stroke none \
      -fill '#e04040' -draw "$(awk -v c="$c" -v u="$u" 'BEGIN{printf "circle %d,%d %d,%d", c, c-u*25, c+u*9, c-u*25}')" \
      -fill '#f2b233' -draw "$(awk -v c="$c" -v u="$u" 'BEGIN{printf "circle %d,%d %d,%d", c, c-u*7, c+u*9, c-u*7}')" \
      -fill '#3fcf6a' -draw "$(awk -v c="$c" -v u="$u" 'BEGIN{printf "circle %d,%d %d,%d", c, c+u*11, c+u*9, c+u*11}')" \
      "$file"
  }
  draw_icon 192 1.0 1 "$out/icons/icon-192.png"
  draw_icon 512 1.0 1 "$out/icons/icon-512.png"
  draw_icon 180 1.0 0 "$out/icons/icon-180.png"
  draw_icon 512 0.8 0 "$out/icons/icon-maskable-512.png"
  echo "$want" >"$stamp"
fi

# The service worker: this build's files and a version made of their contents.
cd "$out"
files=(./ index.html page.js dayshift.js dayshift.wasm dayshift.data manifest.webmanifest
       icons/icon-192.png icons/icon-512.png icons/icon-maskable-512.png icons/icon-180.png)
version=$(cat "${files[@]:1}" | sha256sum | cut -c1-12)
list=$(printf '"%s", ' "${files[@]}")
list=${list%, }
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|$list|" "$shell/sw.js" >sw.js
echo "$version" >version.txt
