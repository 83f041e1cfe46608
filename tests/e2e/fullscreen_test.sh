# At start the window covers the whole screen with no frame and stays on top; the
# picture is the kaleidoscope, centred; M brings the red wedge outline.
source "$(dirname "$0")/lib.sh"
start_display
start_prismoth

[ "$(window_geometry "$WINDOW")" = "0,0 ${SCREEN_W}x${SCREEN_H}" ] || fail "window is not the whole screen"
xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "window is not kept on top"

# The box around everything that is not black: the picture must be there and centred.
wait_centred 20 || fail "picture not centred: box W H X Y $PICTURE_BOX"
[ "$(count_colour "$(screenshot mirrors-on)" '#ff0000')" -eq 0 ] || fail "outline shown while mirrors are on"

press m
# Buttons drift over much of the outline; what stays uncovered is still pure red.
wait_colour '#ff0000' 20 || fail "no red outline with mirrors off ($COLOUR_COUNT pixels)"

press Escape
expect_exit_zero Escape
echo "fullscreen: ok"
