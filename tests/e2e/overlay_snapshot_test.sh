# T shows the statistics over the picture; P saves the frame as it is shown, numbered on
# from 1, in the working directory.
source "$(dirname "$0")/lib.sh"
start_display
start_prismoth

[ "$(text_in "$(screenshot before)" 400x300+0+0)" -eq 0 ] || fail "text shown before T"
press t
wait_text 400x300+0+0 100 || fail "no statistics after T ($TEXT_COUNT text pixels)"

name="snap_${SCREEN_W}_x_${SCREEN_H}_1.png"
press p
wait_snapshot "$WORK/$name"
shot=$(screenshot after-p)
file "$WORK/$name" | grep -q "PNG image data, $SCREEN_W x $SCREEN_H, 8-bit/color RGB" ||
    fail "$name is not a ${SCREEN_W}x${SCREEN_H} RGB PNG"

# The right way up: the statistics stand at the top left of the file, none at the bottom.
top=$(text_in "$WORK/$name" 400x300+0+0)
bottom=$(text_in "$WORK/$name" 400x300+0+$((SCREEN_H - 300)))
[ "$top" -gt 100 ] && [ "$bottom" -eq 0 ] || fail "snapshot upside down (top $top, bottom $bottom)"

# Close to the screen at the same moment; the picture moves, so compare it coarsely.
coarse() { convert "$1" -resize 12.5% -colorspace RGB "$2"; }
coarse "$WORK/$name" "$WORK/file-small.png"
coarse "$shot" "$WORK/screen-small.png"
# compare's status says whether the pictures differ at all; only its measure counts here.
rmse=$( (compare -metric RMSE "$WORK/file-small.png" "$WORK/screen-small.png" null: 2>&1 || true) |
    sed -E 's/.*\((.*)\)/\1/')
awk -v e="$rmse" 'BEGIN { exit !(e < 0.12) }' || fail "snapshot differs from the screen (RMSE $rmse)"

press p
wait_snapshot "$WORK/snap_${SCREEN_W}_x_${SCREEN_H}_2.png"

press Escape
expect_exit_zero Escape
echo "overlay and snapshot: ok (RMSE $rmse)"
