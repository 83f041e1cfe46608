# After seconds of slow frames (every swap a second long, as on a machine busy with a
# build or swapping), the picture is back at its rate within 3 s of the cause going, not
# minutes later. The frames' times come from a preloaded shim that also makes the stall.
# The frames right after a stall are the busiest (the music catches up), and this machine
# is shared: the check passes in one of at most two takes.
: "${PRISMOTH_STALL_SHIM:?the stall shim}"
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths

# One take: the program runs 6 s, stalls 5 s, runs 8 s more. Prints the frames a second
# before the stall, 0-3 s and 3-7 s after it, and the seconds until the rate was back
# (-1: not within 4 s), or "none" when no swap was slowed, into $WORK/figures-N.
take() {
    local log=$WORK/swaps-$1 flag=$WORK/stall
    PRISMOTH_SWAP_LOG=$log PRISMOTH_STALL_FLAG=$flag LD_PRELOAD=$PRISMOTH_STALL_SHIM start_prismoth
    sleep 6
    touch "$flag"
    sleep 5
    rm -f "$flag"
    sleep 8
    press Escape
    expect_exit_zero "Escape after a stall"
    # Frames a second over [a, b) seconds from base.
    awk '
        { t[NR] = $1; if ($2 == 1) { last = $1; if (!first) first = $1 } }
        function rate(a, b, base,    i, n, lo, hi) {
            n = 0
            for (i = 1; i <= NR; i++) {
                if (t[i] >= base + a * 1e9 && t[i] < base + b * 1e9) {
                    if (!n) lo = t[i]
                    hi = t[i]; n++
                }
            }
            return n > 1 ? (n - 1) / ((hi - lo) / 1e9) : 0
        }
        END {
            if (!first) { print "none"; exit }
            before = rate(-3, -0.2, first)
            # The first moment after the last slowed swap from which every later second
            # of frames keeps at least half the rate before the stall.
            back = -1
            for (k = 0; k <= 40; k++) {
                ok = 1
                for (j = k; j + 10 <= 70; j += 5)
                    if (rate(j / 10, j / 10 + 1, last) < before / 2) ok = 0
                if (ok) { back = k / 10; break }
            }
            printf "%.1f %.1f %.1f %.1f\n", before, rate(0, 3, last), rate(3, 7, last), back
        }' "$log" >"$WORK/figures-$1"
}

for attempt in 1 2; do
    take "$attempt"
    figures=$(cat "$WORK/figures-$attempt")
    echo "take $attempt: frames a second before the stall, 0-3 s and 3-7 s after it, and the seconds until back: $figures"
    [ "$figures" != none ] || fail "no swap was slowed"
    read -r before early late back <<<"$figures"
    awk -v b="$before" 'BEGIN { exit !(b >= 10) }' || fail "only $before frames a second before the stall"
    awk -v b="$before" -v l="$late" -v k="$back" 'BEGIN { exit !(l >= b / 2 && k >= 0 && k <= 3) }' && break
    [ "$attempt" = 2 ] && fail "the rate was not back within 3 s of the stall in two takes: $late frames a second 3-7 s after it, $before before; back after $back s"
done
echo "pace after stall: ok"
