# The real XScreenSaver daemon, run by an ordinary user with Prismoth as its one program:
# activated, it runs `prismoth --root`, which fills the daemon's window with a coloured,
# symmetric kaleidoscope; deactivated, it stops Prismoth, which ends without a word.
source "$(dirname "$0")/lib.sh"
: "${PRISMOTH_PICTURE_CHECK:?the swarm_picture_check tool}"
source "$(dirname "$0")/saver_lib.sh"

wait_picture || fail "nothing drawn on the screen"
# The picture is centred on the screen and as large as full screen makes it. Its box
# follows the buttons near the rim: across, the picture is mirrored and its box stands
# centred, but up and down it has no such symmetry, and one frame's box stood 30 px off
# while the picture was centred. The symmetry check below is taken about the screen's
# centre, which places the picture up and down; the box judges across and the size.
centred() {
    [ $((2 * x + w - SCREEN_W)) -ge -30 ] && [ $((2 * x + w - SCREEN_W)) -le 30 ]
}
for attempt in $(seq 5); do
    read -r w h x y <<<"$(picture_box "$(screenshot "filled-$attempt")")"
    echo "picture box ${w}x${h} at $x,$y"
    centred && break
    sleep 0.5
done
centred || fail "the picture is not centred on the screen"
[ "$h" -gt $((SCREEN_H / 2)) ] || fail "the picture is ${h} pixels high on a screen of $SCREEN_H"

expect_kaleidoscope saver screenshot "the screen saver shows no kaleidoscope"

stop_saver
# The daemon logs a program's output and any status but 0.
if grep -iE 'prismoth[^ ]*\)? .*(abnormally|signal)|^prismoth:|^Prismoth:' "$WORK/daemon.log"; then
    fail "Prismoth did not end quietly"
fi
echo "screen saver under the daemon: ok"
