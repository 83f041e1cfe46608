# T shows the statistics over the picture; P saves the frame as it is shown, numbered on
# from 1, in the working directory.
source "$(dirname "$0")/lib.sh"
start_display
start_prismoth

TEXT='#8080bf'   # the overlay's text colour
# Text-coloured pixels within a region (WxH+X+Y) of a picture.
text_in() {
    convert "$1" -crop "$2" +repage -alpha off -fill black +opaque "$TEXT" -fill white \
        -opaque "$TEXT" -format '%[fx:round(mean*w*h)]' info:
}

[ "$(text_in "$(screenshot before)" 400x300+0+0)" -eq 0 ] || fail "text shown before T"
press t
sleep 0.5
shown=$(text_in "$(screenshot statistics)" 400x300+0+0)
[ "$shown" -gt 100 ] || fail "no statistics after T ($shown text pixels)"

name="snap_${SCREEN_W}_x_${SCREEN_H}_1.png"
press p
wait_file "$WORK/$name" || fail "P wrote no $name"
shot=$(screenshot after-p)
sleep 0.5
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
wait_file "$WORK/snap_${SCREEN_W}_x_${SCREEN_H}_2.png" || fail "the second P wrote no file numbered 2"

press Escape
expect_exit_zero Escape
echo "overlay and snapshot: ok (RMSE $rmse)"
