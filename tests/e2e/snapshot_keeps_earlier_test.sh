# P in a working directory that already holds an earlier run's snapshots of the same size
# writes the next free number and leaves them, and what a planted link points to, alone.
source "$(dirname "$0")/lib.sh"
start_display

name() { echo "$WORK/snap_${SCREEN_W}_x_${SCREEN_H}_$1.png"; }
echo "an earlier run's first snapshot" >"$(name 1)"
echo "someone else's file" >"$WORK/elsewhere.txt"
ln -s "$WORK/elsewhere.txt" "$(name 2)"
start_prismoth

press p
wait_snapshot "$(name 3)"
file "$(name 3)" | grep -q "PNG image data, $SCREEN_W x $SCREEN_H" || fail "number 3 is no PNG"
[ "$(cat "$(name 1)")" = "an earlier run's first snapshot" ] || fail "number 1 was replaced"
[ -L "$(name 2)" ] || fail "the link at number 2 was replaced"
[ "$(cat "$WORK/elsewhere.txt")" = "someone else's file" ] || fail "the link was followed"

press p
wait_snapshot "$(name 4)"
press Escape
expect_exit_zero Escape
grep -i snapshot "$WORK/prismoth.log" && fail "the snapshots were not quiet"
# Written under another name first; none of those is left behind.
leftover=$(find "$WORK" -maxdepth 1 -name '*snap_*' ! -name 'snap_*.png')
[ -z "$leftover" ] || fail "left behind: $leftover"
echo "snapshot keeps earlier files: ok"
