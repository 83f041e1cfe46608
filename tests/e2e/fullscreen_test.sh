# At start the window is the desktop's full screen: it covers the whole screen and the
# window manager knows it so; the picture is the kaleidoscope, centred; M brings the red
# wedge outline. F1 gives a framed window, F1 full screen again, and the framed window
# after the next F1 comes back where it was moved to.
source "$(dirname "$0")/lib.sh"
start_display
start_window_manager
start_prismoth

[ "$(window_geometry "$WINDOW")" = "0,0 ${SCREEN_W}x${SCREEN_H}" ] || fail "window is not the whole screen"
xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    fail "the window manager does not hold the window full screen: $(xprop -id "$WINDOW" _NET_WM_STATE)"

# The box around everything that is not black: the picture must be there and centred.
wait_centred 20 || fail "picture not centred: box W H X Y $PICTURE_BOX"
[ "$(count_colour "$(screenshot mirrors-on)" '#ff0000')" -eq 0 ] || fail "outline shown while mirrors are on"

press m
# Buttons drift over much of the outline; what stays uncovered is still pure red.
wait_colour '#ff0000' 20 || fail "no red outline with mirrors off ($COLOUR_COUNT pixels)"

# The frame is the window manager's, so the framed window is found by its client size.
press F1
wait_window $((SCREEN_W - 8)) $((SCREEN_H - 64)) '*' || fail "no framed window after F1"
xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && fail "the framed window is full screen"
framed_at=$(window_geometry "$WINDOW" | cut -d' ' -f1)
xdotool windowmove --sync "$WINDOW" 40 50
moved=$(window_geometry "$WINDOW")
[ "${moved%% *}" != "$framed_at" ] || fail "the framed window could not be moved from $framed_at"
press F1
wait_window "$SCREEN_W" "$SCREEN_H" || fail "no full-screen window after the second F1"
xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    fail "not full screen for the window manager after the second F1"
press F1
wait_window $((SCREEN_W - 8)) $((SCREEN_H - 64)) "${moved%% *}" ||
    fail "the framed window did not come back to ${moved%% *}: $(for w in $(xdotool search --name "$WINDOW_NAME"); do window_geometry "$w"; done)"

press Escape
expect_exit_zero Escape
# With no session runtime folder there is no Wayland display to try, nor a complaint.
if [ -z "${XDG_RUNTIME_DIR:-}" ] && grep -q XDG_RUNTIME_DIR "$WORK/prismoth.log"; then
    fail "a Wayland display was tried without a runtime folder: $(cat "$WORK/prismoth.log")"
fi
echo "fullscreen: ok"
