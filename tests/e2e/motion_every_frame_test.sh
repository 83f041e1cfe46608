# The picture moves at every frame, not only at the music's steps: frames come at the
# display's rate, three to a step of the swarm, and each one shows it further along.
# A shim in the program compares the centre of every frame with the one before, and the
# sprites' places with the places of the frame before; motion stepped at the block rate
# and shown more often would leave most frames unchanged. The picture changes at every
# frame anyway, as the clock turns it and the meters size and colour the sprites; the
# places change only as the swarm moves.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_MOTION_SHIM:?the motion shim}"
start_display
start_pulse
log=$WORK/motion
PRISMOTH_MOTION_LOG=$log LD_PRELOAD=$PRISMOTH_MOTION_SHIM start_prismoth --seed 7
sleep 12
press Escape
expect_exit_zero Escape

# The last 8 s: the frames' pace, the median change, and the frames that changed by less
# than a fifth of it; the frames whose sprites did not move, and those that drew none.
awk '{ t[NR] = $1; d[NR] = $2; p[NR] = $3 } END {
    for (i = 1; i <= NR; i++) if (t[i] >= t[NR] - 8e9) { from = i; break }
    for (i = from + 1; i <= NR; i++) printf "%.4f %.3f %s\n", d[i], (t[i] - t[i - 1]) / 1e6, p[i]
}' "$log" >"$WORK/frames"
frames=$(wc -l <"$WORK/frames")
[ "$frames" -gt 100 ] || fail "only $frames frames in 8 s"
median=$(cut -d' ' -f1 "$WORK/frames" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
interval=$(cut -d' ' -f2 "$WORK/frames" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
still=$(awk -v m="$median" '$1 < m / 5 { n++ } END { print n + 0 }' "$WORK/frames")
# Places are a few units from the centre: a float's rounding moves them by less than a
# millionth of a unit, a step of the swarm by about a hundredth.
unmoved=$(awk '$3 >= 0 && $3 < 1e-5 { n++ } END { print n + 0 }' "$WORK/frames")
unseen=$(awk '$3 < 0 { n++ } END { print n + 0 }' "$WORK/frames")
echo "frames $frames, median interval $interval ms, median change $median, nearly still $still," \
    "sprites unmoved in $unmoved, not seen in $unseen"
[ "$unseen" -le $((frames / 10)) ] || fail "the sprites' quads were not seen in $unseen of $frames frames"
awk -v m="$median" 'BEGIN { exit !(m > 0) }' || fail "the picture does not change"
# Three frames to a step (60 against 21.5 a second): stepped motion leaves two in three
# nearly still. Below 30 frames a second a loaded machine shows too few to tell.
if awk -v i="$interval" 'BEGIN { exit !(i < 1000 / 30) }'; then
    awk -v s="$still" -v n="$frames" 'BEGIN { exit !(s <= 0.05 * n) }' ||
        fail "$still of $frames frames barely changed: the motion is not drawn between steps"
    awk -v s="$unmoved" -v n="$frames" 'BEGIN { exit !(s <= 0.05 * n) }' ||
        fail "the sprites stood still in $unmoved of $frames frames: their places are not drawn between steps"
else
    echo "note: frames came every $interval ms; too slow to tell drawn from stepped motion" >&2
fi
echo "motion every frame: ok"
