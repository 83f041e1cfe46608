# Between frames the program waits for the next one's time, for keys meanwhile: it does not
# spin. At ten frames a second its own threads (the GL driver's left out) use a small
# share of a core, and the frames still come at that rate; a loop that checked the clock
# without waiting would take the whole of one.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_STALL_SHIM:?the stall shim, whose swap log tells when each frame went up}"
start_display
start_pulse
# No stall flag: the shim only logs the swaps.
PRISMOTH_STALL_FLAG="$WORK/no-stall" PRISMOTH_SWAP_LOG="$WORK/swaps" LD_PRELOAD="$PRISMOTH_STALL_SHIM" \
    start_prismoth --fps 10
sleep 2
read -r own busiest total <<<"$(steady_cpu 3)"
echo "CPU % of a core at 10 frames a second: own threads $own (busiest besides the drawing thread $busiest; $total with the driver's)"
frames=$(awk '{t[NR] = $1} END {for (i = 1; i <= NR; i++) if (t[i] > t[NR] - 3e9) n++; print n + 0}' "$WORK/swaps")
echo "frames in the last 3 s: $frames"
[ "$frames" -ge 24 ] && [ "$frames" -le 33 ] || fail "$frames frames in 3 s at --fps 10"
[ "$own" -lt 25 ] || fail "the program's own threads use $own % of a core between frames"
