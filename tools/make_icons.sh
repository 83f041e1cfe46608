#!/usr/bin/env bash
# Makes the desktop icons from the program itself: runs it in a virtual display, takes
# the kaleidoscope once the wedges have settled, and cuts it out as a round picture.
# Usage: tools/make_icons.sh build/prismoth packaging/icons
set -euo pipefail
program=$(realpath "$1")
out=$2
work=$(mktemp -d)
xvfb=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
(cd "$work" && exec "$program" --mute) >/dev/null 2>&1 &
app=$!
sleep 12   # the glide to eight wedges and a mixed swarm
import -window root "$work/screen.png"

# The kaleidoscope's disc: radius 4.6 of the 11-unit-high view.
size=856
convert "$work/screen.png" -gravity center -crop ${size}x${size}+0+0 +repage \
    \( -size ${size}x${size} xc:black -fill white -draw "circle 428,428 428,4" \) \
    -alpha off -compose CopyOpacity -composite "$work/icon.png"
mkdir -p "$out"
for px in 48 128 256; do
    convert "$work/icon.png" -filter Lanczos -resize ${px}x${px} -strip "$out/prismoth-$px.png"
done
echo "icons written to $out"
