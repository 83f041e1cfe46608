# A snapshot never holds the picture: while every fsync is held up a second from outside,
# as on a slow or busy disk, P pressed three times in a row keeps the frames coming at
# their pace, each snapshot shows up whole once the disk has answered, and Escape while
# the last is still being written ends the run only once it is saved. The frames' times
# come from the swap log of a preloaded shim.
: "${PRISMOTH_STALL_SHIM:?the stall shim}"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/frames_lib.sh"
strace -qq -o /dev/null true || fail "strace cannot trace here (ptrace refused), and this check holds the disk through it"
start_display

swaps=$WORK/swaps.log
# Only fsync stops the program (seccomp), so the tracer costs the frames nothing else.
(cd "$WORK" && exec strace -f -qq --seccomp-bpf -o /dev/null -e trace=fsync \
    -e inject=fsync:delay_enter=1000000 -E "PRISMOTH_SWAP_LOG=$swaps" \
    -E "LD_PRELOAD=$PRISMOTH_STALL_SHIM" "$PRISMOTH") >"$WORK/prismoth.log" 2>&1 &
APP_PID=$!
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window appeared"
wait_picture || fail "nothing drawn in the full-screen window"
sleep 2

name() { echo "$WORK/snap_${SCREEN_W}_x_${SCREEN_H}_$1.png"; }
# Apart, so that each press is a frame of its own.
from=$(frames_now)
press p
sleep 0.3
press p
sleep 0.3
press p
wait_snapshot "$(name 1)"
first=$(frames_now)
wait_snapshot "$(name 2)"
[ -e "$(name 3)" ] && fail "the third snapshot was there before the held disk could have taken it"
to=$(frames_now)
press Escape
expect_exit_zero "Escape while a snapshot was being saved"

read -r count gap <<<"$(frame_pace "$swaps" "$from" "$to")"
seconds=$(awk -v a="$from" -v b="$to" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
held=$(awk -v a="$from" -v b="$first" 'BEGIN { printf "%.0f", (b - a) / 1e6 }')
echo "the first snapshot showed $held ms after P; over the $seconds s from P until the second" \
    "showed, $count frames, the longest gap $gap ms"
# The first shows once its file's fsync is let go; the second waits out that snapshot's
# folder's and its own file's as well.
[ "$held" -ge 900 ] || fail "the first snapshot showed $held ms after P: the disk was not held"
[ "$gap" -le 200 ] || fail "the picture stood still for $gap ms while the disk was held"
awk -v n="$count" -v s="$seconds" 'BEGIN { exit !(n >= 10 * s) }' ||
    fail "only $count frames in $seconds s while the disk was held"
wait_snapshot "$(name 3)"
[ -e "$(name 4)" ] && fail "four snapshots from three presses"
grep -i snapshot "$WORK/prismoth.log" && fail "the snapshots were not quiet"
leftover=$(find "$WORK" -maxdepth 1 -name '*snap_*' ! -name 'snap_*.png')
[ -z "$leftover" ] || fail "left behind: $leftover"
echo "snapshot on a slow disk: ok"
