# At start the window covers the whole screen with no frame and stays on top; the
# picture is the kaleidoscope, centred; M brings the red wedge outline.
source "$(dirname "$0")/lib.sh"
start_display
start_prismoth

[ "$(window_geometry "$WINDOW")" = "0,0 ${SCREEN_W}x${SCREEN_H}" ] || fail "window is not the whole screen"
xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "window is not kept on top"

shot=$(screenshot start)
# The box around everything that is not black: the picture must be there and centred.
read -r bw bh bx by <<<"$(picture_box "$shot")"
[ "$bw" -gt 200 ] && [ "$bh" -gt 200 ] || fail "screenshot is nearly blank (${bw}x${bh})"
cx=$((bx + bw / 2))
cy=$((by + bh / 2))
[ $((cx - SCREEN_W / 2)) -ge -20 ] && [ $((cx - SCREEN_W / 2)) -le 20 ] || fail "picture centre x $cx"
[ $((cy - SCREEN_H / 2)) -ge -20 ] && [ $((cy - SCREEN_H / 2)) -le 20 ] || fail "picture centre y $cy"
[ "$(count_colour "$shot" '#ff0000')" -eq 0 ] || fail "outline shown while mirrors are on"

press m
sleep 0.5
red=$(count_colour "$(screenshot mirrors-off)" '#ff0000')
# Buttons drift over much of the outline; what stays uncovered is still pure red.
[ "$red" -gt 20 ] || fail "no red outline with mirrors off ($red pixels)"

press Escape
expect_exit_zero Escape
echo "fullscreen: ok"
