#!/bin/bash
# Runs the frame benchmark in its own 1920x1080 virtual display.
# Usage: bench/frame/run.sh <build dir> [frames per setting]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -1 "$work/display")" "$build/frame_bench" "${2:-100}"
