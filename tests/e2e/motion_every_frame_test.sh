# The picture moves at every frame, not only at the music's steps: frames come at the
# display's rate, three to a step of the swarm, and each one shows it further along.
# A shim in the program compares the centre of every frame with the one before; motion
# stepped at the block rate and shown more often would leave most frames unchanged.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_MOTION_SHIM:?the motion shim}"
start_display
start_pulse
log=$WORK/motion
PRISMOTH_MOTION_LOG=$log LD_PRELOAD=$PRISMOTH_MOTION_SHIM start_prismoth
sleep 12
press Escape
expect_exit_zero Escape

# The last 8 s: the frames' pace, the median change, and the frames that changed by less
# than a fifth of it.
read -r frames interval median still < <(awk '{ t[NR] = $1; d[NR] = $2 } END {
    from = 0
    for (i = 1; i <= NR; i++) if (t[i] >= t[NR] - 8e9) { from = i; break }
    n = 0
    for (i = from + 1; i <= NR; i++) { c[++n] = d[i]; g[n] = (t[i] - t[i - 1]) / 1e6 }
    asort(c, cs); asort(g, gs)
    m = cs[int((n + 1) / 2)]
    s = 0
    for (i = 1; i <= n; i++) if (c[i] < m / 5) s++
    printf "%d %.2f %.4f %d\n", n, gs[int((n + 1) / 2)], m, s
}' "$log")
echo "frames $frames, median interval $interval ms, median change $median, nearly still $still"
[ "$frames" -gt 100 ] || fail "only $frames frames in 8 s"
awk -v m="$median" 'BEGIN { exit !(m > 0) }' || fail "the picture does not change"
# Three frames to a step (60 against 21.5 a second): stepped motion leaves two in three
# nearly still. Below 30 frames a second a loaded machine shows too few to tell.
if awk -v i="$interval" 'BEGIN { exit !(i < 1000 / 30) }'; then
    awk -v s="$still" -v n="$frames" 'BEGIN { exit !(s <= 0.05 * n) }' ||
        fail "$still of $frames frames barely changed: the motion is not drawn between steps"
else
    echo "note: frames came every $interval ms; too slow to tell drawn from stepped motion" >&2
fi
echo "motion every frame: ok"
