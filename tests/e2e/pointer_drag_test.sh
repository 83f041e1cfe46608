# Dragging with a button held far outside a small window on a wide screen keeps the
# reflection count within 4..36, and frames keep coming. The count is read through the
# program's own statistics overlay in P snapshots: after a drag the overlay must read as
# it does for a pointer held at the matching edge of the full framed window, where the
# count is 4 (left edge) or 36 (right edge, after its glide).
source "$(dirname "$0")/lib.sh"
SCREEN_W=3000
SCREEN_H=768
start_display
launch_prismoth --windowed --mute
wait_framed_window || fail "--windowed opened no framed window"
read -r FRAME_X FRAME_Y FRAME_W FRAME_H <<<"$(window_geometry "$WINDOW" | tr ',x' '  ')"
# Keys go to the window wherever the pointer is, also while a drag holds it outside.
xdotool windowfocus --sync "$WINDOW"

# The overlay's lines about the wedge (not the rates below them, which change from
# frame to frame) in a snapshot, as a black and white picture.
overlay_text() {
    convert "$1" -crop 700x160+100+60 +repage -alpha off -fill black +opaque "$TEXT_COLOUR" \
        -fill white -opaque "$TEXT_COLOUR" "$2"
}
snapshots=0
# Presses P and waits for the snapshot; its overlay text goes to $WORK/text-<name>.png.
snap() {
    snapshots=$((snapshots + 1))
    local file="$WORK/snap_${FRAME_W}_x_${FRAME_H}_${snapshots}.png"
    xdotool key p
    wait_snapshot "$file"
    overlay_text "$file" "$WORK/text-$1.png"
}
text_differs() {
    pixels_changed "$WORK/text-$1.png" "$WORK/text-$2.png"
}
# Snapshots until the overlay reads the same twice running, at most 20 times: the count
# has arrived, glide and all. The last goes to $WORK/text-<name>.png.
snap_settled() {
    local attempt
    snap "$1-0"
    for attempt in $(seq 20); do
        snap "$1-$attempt"
        if [ "$(text_differs "$1-$((attempt - 1))" "$1-$attempt")" -eq 0 ]; then
            cp "$WORK/text-$1-$attempt.png" "$WORK/text-$1.png"
            return 0
        fi
        sleep 0.2
    done
    fail "the overlay did not settle for $1"
}
# Fails unless the window's picture moves while the pointer is held at the given place.
frames_keep_coming() {
    local a b
    a=$(screenshot "$1-a"); sleep 0.5; b=$(screenshot "$1-b")
    [ "$(pixels_changed "$a" "$b")" -gt 1000 ] || fail "no new frames with the pointer $1"
}
# The full framed window again, where it opened.
restore_window() {
    xdotool windowsize --sync "$WINDOW" "$FRAME_W" "$FRAME_H"
    xdotool windowmove --sync "$WINDOW" "$FRAME_X" "$FRAME_Y"
}
# Drags from a point inside the window ($1 $2) to a point far outside it ($3 $4) and
# checks that frames keep coming there. With a snapshot name ($6), the full window comes
# back while the button is still held, and P takes the snapshot. (Once the button is up,
# the pointer's leaving is reported at the window's nearest edge.)
drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    sleep 0.3
    xdotool mousemove "$3" "$4"
    sleep 0.5
    frames_keep_coming "$5"
    if [ -n "${6:-}" ]; then
        restore_window
        snap_settled "$6"
    fi
    xdotool mouseup 1
}

# The scene takes the client size at the first resize; until then it has the screen's.
xdotool windowsize --sync "$WINDOW" 800 600
restore_window
xdotool key t
# The references: the pointer on the client's left edge gives 4 reflections, on its right
# edge just under 36, which the glide takes to 36.
xdotool mousemove "$FRAME_X" "$FRAME_Y"; snap_settled four
xdotool mousemove $((FRAME_X + FRAME_W - 1)) "$FRAME_Y"; snap_settled thirty-six
[ "$(text_differs four thirty-six)" -gt 100 ] || fail "the overlay does not tell 4 from 36"

# A small window on the right of the screen, dragged from far to the left of it and far
# to the right, where the pointer reaches only a small fraction of the screen's width.
small_window_at() {
    xdotool windowsize --sync "$WINDOW" 800 600
    xdotool windowmove --sync "$WINDOW" "$1" 100
    sleep 0.5
}
small_window_at 2150
drag 2550 400 0 400 "far left" far-left
[ "$(text_differs far-left four)" -le 20 ] ||
    fail "far left of the window the count is not 4 ($(text_differs far-left four) pixels differ)"
small_window_at 2150
drag 2550 400 $((SCREEN_W - 1)) 400 "far right"

# Hanging off the screen's left edge, the window sees the screen's right edge more than a
# screen width away.
small_window_at -400
drag 100 400 $((SCREEN_W - 1)) 400 "far right of a window off the left edge" far-right
[ "$(text_differs far-right thirty-six)" -le 20 ] ||
    fail "far right of the window the count is not 36 ($(text_differs far-right thirty-six) pixels differ)"

frames_keep_coming "back in the full window"
xdotool key Escape
expect_exit_zero Escape
echo "pointer drag: ok"
