# After seconds of slow frames (every swap a second long, as on a machine busy with a
# build or swapping), the picture is back at its rate within a few seconds of the cause
# going, not minutes later. The frames' times come from a preloaded shim that also makes
# the stall.
: "${PRISMOTH_STALL_SHIM:?the stall shim}"
source "$(dirname "$0")/lib.sh"
start_display
use_private_pulse_paths
log=$WORK/swaps
flag=$WORK/stall
PRISMOTH_SWAP_LOG=$log PRISMOTH_STALL_FLAG=$flag LD_PRELOAD=$PRISMOTH_STALL_SHIM start_prismoth
sleep 6
touch "$flag"
sleep 5
rm -f "$flag"
sleep 8
press Escape
expect_exit_zero "Escape after a stall"

# Frames a second over [from, to) seconds, counted from the last slowed swap (negative:
# before the first slowed one).
figures=$(awk '
    { t[NR] = $1; s[NR] = $2; if ($2 == 1) { last = $1; if (!first) first = $1 } }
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
        # The first moment after the stall from which every later second of frames keeps
        # at least half the rate before it.
        back = -1
        for (k = 0; k <= 40; k++) {
            ok = 1
            for (j = k; j + 10 <= 70; j += 5)
                if (rate(j / 10, j / 10 + 1, last) < before / 2) ok = 0
            if (ok) { back = k / 10; break }
        }
        printf "%.1f %.1f %.1f %.1f\n", before, rate(0, 3, last), rate(3, 7, last), back
    }' "$log")
echo "frames a second: before the stall, then 0-3 s and 3-7 s after it, and the seconds until back: $figures"
[ "$figures" != none ] || fail "no swap was slowed"
read -r before early late back <<<"$figures"
awk -v b="$before" 'BEGIN { exit !(b >= 10) }' || fail "only $before frames a second before the stall"
awk -v b="$before" -v l="$late" 'BEGIN { exit !(l >= b / 2) }' ||
    fail "$late frames a second 3-7 s after the stall, $before before it"
awk -v k="$back" 'BEGIN { exit !(k >= 0 && k <= 3) }' || fail "the rate came back only after $back s (-1: not within 4 s)"
echo "pace after stall: ok"
