#!/bin/bash
# The picture of two builds side by side: frame_bench --dump of each at fixed meters and
# time, in one virtual display, for 1 and 10 passes, 10 and 36 reflections, mirrors on and
# off, and the cut wedges of 50 and 42 degrees; frame_diff's figures for each, and the
# difference images (amplified four times) as PNGs in OUT.
# Usage: bench/frame/compare.sh <build dir> <other frame_bench> <out dir> [WIDTHxHEIGHT]
set -euo pipefail
build=$(realpath "${1:?build dir}")
other=$(realpath "${2:?the other build: its frame_bench}")
out=$(realpath -m "${3:?out dir}")
size=${4:-1920x1080}
mkdir -p "$out"
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
w=${size%x*} h=${size#*x}
# passes, reflections, mirrors, name
while read -r passes reflections mirrors name; do
    "$other" --dump "$work/before" "$passes" "$reflections" "$mirrors" >/dev/null
    "$build/frame_bench" --dump "$work/after" "$passes" "$reflections" "$mirrors" >/dev/null
    printf '%-28s %s\n' "$name:" "$("$build/frame_diff" "$w" "$h" "$work/before" "$work/after" "$out/$name.png")"
done <<'CASES'
1 10 on 1pass-10refl
1 36 on 1pass-36refl
10 10 on 10pass-10refl
10 36 on 10pass-36refl
1 10 off 1pass-10refl-mirrors-off
10 10 off 10pass-10refl-mirrors-off
1 7.2 on 1pass-50deg
1 8.571428571 on 1pass-42deg
10 7.2 on 10pass-50deg
10 8.571428571 on 10pass-42deg
CASES
